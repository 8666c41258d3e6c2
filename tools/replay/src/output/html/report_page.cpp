/*
 * Turns a run's context, settings and figures into pieces of JSON text and sets the finished data
 * into the page template. A mode's writer calls AppendHead first, which opens the data object,
 * then appends its own members and closes it, and hands the string to WritePage. The pieces append
 * to one string through JsonList, whose Next gives the string for the next item. Names and values
 * of the summary figures both come from SummaryFigures, so a list of bare values can be matched to
 * its names by position.
 */
#include "output/html/report_page.h"

#include <cmath>
#include <stdexcept>
#include <vector>

#include "output/html/html_escape.h"
#include "output/html/report_assets.h"
#include "output/html/report_figures.h"
#include "util/numbers.h"

namespace tarnvex::replay {
namespace {

// Names, labels and formats of the summary figures, once per page.
void AppendFigureNames(std::string& out) {
  out += "\"figures\":[";
  JsonList list(out);
  // An empty summary will do, as only key, label and format are read here. SummaryValues writes no
  // keys, so SummaryFigures must give the same figures in the same order whatever the values.
  for (const ReportFigure& figure : SummaryFigures(Summary{})) {
    list.Next() += "{\"key\":" + ScriptText(figure.key) + ",\"label\":" + ScriptText(figure.label) +
                   ",\"format\":" + ScriptText(figure.format) + "}";
  }
  out += ']';
}

void AppendSettings(std::string& out, const Settings& settings) {
  out += "\"settings\":[";
  JsonList list(out);
  for (const SettingInfo& setting : AllSettings()) {
    // A flag is still written as a number; the separate "flag" member is what tells it from a
    // numeric setting.
    list.Next() += "{\"name\":" + ScriptText(setting.name) +
                   ",\"value\":" + Number(ReadSetting(settings, setting)) +
                   ",\"flag\":" + (setting.isFlag ? "true" : "false") + "}";
  }
  out += ']';
}

}  // namespace

std::string ScriptText(std::string_view text) { return JsonString(text, JsonFor::Script); }

std::string Number(double value) { return JsonNumber(value); }

std::string Count(std::size_t value) { return std::to_string(value); }

std::string FigureJson(double value) {
  // JSON has no infinity, so it goes out as a quoted word. NaN is not infinite, falls through to
  // Number and becomes null.
  if (std::isinf(value)) {
    return value > 0 ? "\"inf\"" : "\"-inf\"";
  }
  return Number(value);
}

// The returned string is the one the list writes into, so the value must be appended before the
// next key is asked for.
std::string& Key(JsonList& list, const char* key) {
  std::string& out = list.Next();
  out += ScriptText(key);
  out += ':';
  return out;
}

void AppendHead(std::string& out, const RunContext& context, const char* mode) {
  const double pointSize = context.settings.params[PointSize];
  out += R"({"mode":")";
  // The mode goes in without escaping, so it must be a plain word with no quotes or backslashes.
  out += mode;
  out += R"(","prices":)" + ScriptText(context.pricesFile) + R"(,"kind":")" +
         (context.kind == PriceKind::Ticks ? "ticks" : "bars") + R"(","pointSize":)" +
         Number(pointSize) + ",\"priceDecimals\":" + std::to_string(PriceDecimals(pointSize)) +
         ",\"fileZone\":" + ScriptText(context.fileZone) + ',';
  // Only a page with money says so, so that one without is as it was.
  if (context.money.pointValue) {
    // The closing comma belongs to this branch: the settings follow directly whether or not there
    // is money.
    out += R"("money":{"pointValue":)" + Number(*context.money.pointValue) +
           ",\"currency\":" + ScriptText(context.money.currency) + "},";
  }
  AppendSettings(out, context.settings);
  out += ',';
  AppendFigureNames(out);
}

void AppendAxes(std::string& out, std::span<const SweepAxis> axes) {
  JsonList list(out);
  for (const SweepAxis& axis : axes) {
    std::string& item = list.Next();
    item += "{\"name\":" + ScriptText(axis.setting->name) + ",\"values\":[";
    // The inner list writes into the same string as the outer one, so an axis must be completed
    // before the next begins.
    JsonList values(item);
    for (const double value : axis.values) {
      values.Next() += Number(value);
    }
    item += "]}";
  }
}

std::string MoneyJson(double points, const MoneyUnit& money, bool size) {
  const std::optional<double> value = Money(points, money);
  if (!value || !std::isfinite(*value)) {
    return "null";
  }
  return ScriptText(size ? MoneySize(*value, {}) : MoneyText(*value, {}));
}

std::string SummaryObject(const Summary& summary, const Statistics& statistics,
                          const MoneyUnit& money) {
  const std::vector<ReportFigure> figures = SummaryFigures(summary, statistics);
  std::string out = "{";
  JsonList list(out);
  for (const ReportFigure& figure : figures) {
    Key(list, figure.key) += FigureJson(figure.value);
  }
  if (money.pointValue) {
    std::string& item = Key(list, "money");
    item += '{';
    JsonList inMoney(item);
    for (const ReportFigure& figure : figures) {
      // The format is a C string; as a string_view it is compared by its text and not by its
      // address.
      const std::string_view format = figure.format;
      // Figures that are not finite get no entry under "money", though they keep their own key
      // above.
      if ((format == "points" || format == "size") && std::isfinite(figure.value)) {
        Key(inMoney, figure.key) += MoneyJson(figure.value, money, format == "size");
      }
    }
    item += '}';
  }
  return out + "}";
}

std::string SummaryValues(const Summary& summary, const Statistics& statistics) {
  std::string out = "[";
  JsonList list(out);
  for (const ReportFigure& figure : SummaryFigures(summary, statistics)) {
    list.Next() += FigureJson(figure.value);
  }
  return out + "]";
}

void WritePage(std::ostream& out, const std::string& title, const std::string& json) {
  const std::string_view page = ReportPage();
  constexpr std::string_view kTitle = "{{title}}";
  constexpr std::string_view kData = "{{data}}";
  const std::size_t titleAt = page.find(kTitle);
  // Without a title marker the second search is skipped, since npos plus a length would wrap round
  // to a small offset.
  const std::size_t dataAt = titleAt == std::string_view::npos
                                 ? std::string_view::npos
                                 : page.find(kData, titleAt + kTitle.size());
  if (dataAt == std::string_view::npos) {
    throw std::logic_error("the report's page has no place for its title and data");
  }
  // Both places were found in the untouched template, so a title that itself contains {{data}}
  // does no harm. With the title marker at 100 and the data marker at 500, the middle part starts
  // at 109 and is 391 long.
  out << page.substr(0, titleAt) << HtmlEscape(title)
      << page.substr(titleAt + kTitle.size(), dataAt - titleAt - kTitle.size()) << json
      << page.substr(dataAt + kData.size());
}

}  // namespace tarnvex::replay
