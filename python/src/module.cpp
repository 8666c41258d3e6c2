// tarnvex._tarnvex: the library's six exports over arrays, and the replay
// engine's runs, for the Python package (tarnvex/_results.py builds the
// DataFrames). A run's result stays the engine's own: its orders, events,
// figures and tables come out as arrays and values (results.h), its text,
// JSON, chart and report from the command line's writers, written through
// the command line's output set.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <tarnvex/replay/errors.h>
#include <tarnvex/replay/options.h>
#include <tarnvex/replay/output_set.h>
#include <tarnvex/replay/price_table.h>
#include <tarnvex/replay/replay.h>
#include <tarnvex/replay/settings.h>
#include <tarnvex/replay/writers.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include "arguments.h"
#include "exports.h"
#include "interruptible.h"
#include "prices.h"
#include "results.h"
#include "tarnvex.h"

namespace py = pybind11;
namespace replay = tarnvex::replay;

namespace tarnvex::python {
namespace {

// Gives a writer an in-memory stream and returns what it wrote. pybind11 decodes the std::string
// as UTF-8 on its way to a Python str, so a writer's bytes must be valid UTF-8 or the call raises
// UnicodeDecodeError.
template <typename Write>
std::string Text(Write&& write) {
  std::ostringstream out;
  write(out);
  return out.str();
}

using Files = std::vector<std::pair<std::string, std::string>>;

std::vector<replay::NamedFile> Named(const Files& files) {
  std::vector<replay::NamedFile> named;
  for (const auto& [option, path] : files) {
    named.push_back({option, path});
  }
  return named;
}

// Writes one output through the command line's output set: refused when it
// is one of the inputs, written whole to a temporary file beside it and
// renamed over it; made without the GIL.
void WriteOutput(const std::string& option, const std::string& path, const Files& inputs,
                 const std::function<void(std::ostream&)>& write) {
  replay::OutputSet outputs;
  outputs.Add(option, path);
  outputs.Check(Named(inputs));
  const py::gil_scoped_release unlocked;
  outputs.Write(option, write);
  outputs.Commit();
}

// What the engine last said of its progress, kept by the thread that runs
// it and read by the one that waits (which holds the GIL to show it).
struct Progress {
  std::atomic<int> stage{-1};
  std::atomic<std::uint64_t> done{0};
  std::atomic<std::uint64_t> total{0};
};

const char* StageName(int stage) {
  switch (static_cast<replay::Stage>(stage)) {
    case replay::Stage::Reading:
      return "reading";
    case replay::Stage::Replaying:
      return "replaying";
    case replay::Stage::Sweeping:
      return "sweeping";
    case replay::Stage::WalkingForward:
      return "walking forward";
    case replay::Stage::Stitching:
      return "stitching";
  }
  return "";
}

// A run of the engine on a request, without the GIL, stopped by Ctrl-C;
// show, when not None, is called now and then with (stage, done, total).
template <typename Run>
auto RunOn(const py::dict& given, Run run, const py::object& show = py::none()) {
  using Result = std::invoke_result_t<Run, const replay::Request&>;
  HeldRequest held = RequestOf(given);
  auto progress = std::make_shared<Progress>();
  std::function<void()> poll;
  if (!show.is_none()) {
    held.request.progress = [progress](replay::Stage stage, std::uint64_t done,
                                       std::uint64_t total) {
      progress->done.store(done, std::memory_order_relaxed);
      progress->total.store(total, std::memory_order_relaxed);
      progress->stage.store(static_cast<int>(stage), std::memory_order_release);
    };
    poll = [progress, show] {
      const int stage = progress->stage.load(std::memory_order_acquire);
      if (stage >= 0) {
        show(StageName(stage), progress->done.load(std::memory_order_relaxed),
             progress->total.load(std::memory_order_relaxed));
      }
    };
  }
  return Interruptible<Result>(
      [&held, run](std::stop_token stop) {
        held.request.stop = std::move(stop);
        return run(held.request);
      },
      poll);
}

replay::HeatmapAxes HeatmapOf(const std::string& request,
                              const std::vector<replay::SweepAxis>& axes) {
  // Without axes the request is not looked at, so ChooseHeatmapAxes always has at least one axis
  // to choose from.
  return axes.empty() ? replay::HeatmapAxes{} : replay::ChooseHeatmapAxes(request, axes);
}

replay::Period PeriodOf(const std::string& name) {
  const auto period = replay::FindPeriod(name);
  if (!period) {
    throw replay::UsageError("breakdown: '" + name + "' is none of day, week, month");
  }
  return *period;
}

// The result of one of the runs, as a result of its own: the chart follows
// the first run, so only the first keeps it.
replay::ReplayResult RunNamed(const replay::ReplayResult& result, const std::string& label) {
  replay::ReplayResult one;
  one.context = result.context;
  for (std::size_t r = 0; r < result.runs.size(); ++r) {
    if (result.runs[r].label == label) {
      one.runs.push_back(result.runs[r]);
      if (r == 0) {
        one.chart = result.chart;
      }
      return one;
    }
  }
  throw py::key_error(label);
}

// An option's keyword argument: spread, min_stop_distance; a setting is an
// entry of settings=, a swept one of grid=, the windows train= and test=.
std::string PythonName(std::string_view id) {
  if (id.empty()) {
    return {};
  }
  if (replay::FindSetting(id) != nullptr || id == "NAME") {
    return "settings";
  }
  if (id == "sweep") {
    return "grid";
  }
  if (id == "walk-forward") {
    return "train";
  }
  std::string name(id);
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

// How a message names an option: spread=-1, settings['PointSize'].
std::string PythonSpelling(std::string_view id, std::string_view value) {
  if (id == "NAME") {
    return "settings={NAME: VALUE}";
  }
  if (replay::FindSetting(id) != nullptr) {
    return "settings['" + std::string(id) + "']";
  }
  if (id == "walk-forward") {
    return value.empty() ? "train and test" : "train and test (" + std::string(value) + ")";
  }
  const std::string name = PythonName(id);
  if (value.empty()) {
    // A switch the message advises is one to turn on.
    const replay::OptionInfo* option = replay::FindOption(id);
    return option != nullptr && option->kind == replay::OptionKind::Switch ? name + "=True" : name;
  }
  if (id == "columns") {
    return name + "=\"" + std::string(value) + "\"";  // the names as one string
  }
  return name + "=" + std::string(value);
}

py::dict Facts(const replay::InspectResult& r) {
  py::dict facts;
  facts["file"] = r.file;
  facts["compression"] = r.compression.empty() ? py::none() : py::cast(r.compression);
  facts["bytes"] = r.bytes;
  facts["separator"] = std::string(1, r.separator);
  facts["header"] = r.header;
  facts["names_given"] = r.namesGiven;
  facts["names"] = r.names;
  facts["code_page"] = r.codePage.empty() ? py::none() : py::cast(r.codePage);
  facts["first_row"] = r.firstRow;
  facts["first_row_line"] = r.firstRowLine;
  std::vector<std::string> roles;
  for (const std::string& role : r.roles) {
    roles.push_back(role == "-" ? "ignored" : role);
  }
  facts["roles"] = roles;
  facts["time_column"] = r.timeColumn >= 0 ? py::cast(r.timeColumn + 1) : py::none();
  facts["time_of_day_column"] =
      r.timeOfDayColumn >= 0 ? py::cast(r.timeOfDayColumn + 1) : py::none();
  if (r.layoutRead) {
    facts["kind"] = r.kind == replay::PriceKind::Bars ? "bars" : (r.trades ? "trades" : "ticks");
    facts["ask_bars"] = r.askBars;
    facts["spread_column"] = r.spreadColumn;
    facts["times"] = replay::SpellOptions(r.times, PythonSpelling);
    facts["zone"] = replay::SpellOptions(r.zone, PythonSpelling);
    facts["newest_first"] = r.newestFirst;
  }
  if (r.rowsRead) {
    facts["rows"] = r.rows;
    facts["first"] = r.rows > 0 ? py::cast(r.first) : py::none();
    facts["last"] = r.rows > 0 ? py::cast(r.last) : py::none();
    facts["gaps"] = r.gaps;
    facts["some_gaps"] = r.someGaps;
    std::vector<std::pair<std::size_t, std::string>> footer;
    for (const replay::InspectResult::SkippedLine& line : r.footer) {
      footer.emplace_back(line.line, line.text);
    }
    facts["footer"] = footer;
    facts["median_spread"] = r.medianSpread ? py::cast(*r.medianSpread) : py::none();
    facts["suggested_point_size"] =
        r.suggestedPointSize > 0 ? py::cast(r.suggestedPointSize) : py::none();
    facts["decimals"] = r.decimals >= 0 ? py::cast(r.decimals) : py::none();
    facts["point_size_fits"] = r.pointSizeFits;
    PutSkipped(facts, r.skipped, PythonSpelling);
  }
  if (r.inMemory) {
    // What only a file has.
    for (const char* key : {"compression", "bytes", "separator", "header", "names_given",
                            "first_row", "first_row_line", "time_of_day_column"}) {
      facts[key] = py::none();
    }
  }
  facts["refusal"] = r.refusal ? py::cast(r.refusal->Spelled(PythonSpelling)) : py::none();
  facts["text"] = Text([&](std::ostream& out) { replay::WriteText(out, r, PythonSpelling); });
  return facts;
}

// The header's names and constants, and the settings and paths of a
// replay, from the library itself: the package types none of them again.
void AddConstants(py::module_& module) {
  // The snapshot's slots by the header's enumerators (slot 0 is never read).
  constexpr std::pair<const char*, int> kSnapshotSlots[] = {{"OrderType", TarnvexOrderType},
                                                            {"Bid", TarnvexBid},
                                                            {"Ask", TarnvexAsk},
                                                            {"OpenPrice", TarnvexOpenPrice},
                                                            {"OpenTime", TarnvexOpenTime},
                                                            {"TakeProfit", TarnvexTakeProfit},
                                                            {"StopLoss", TarnvexStopLoss},
                                                            {"ProfitPoints", TarnvexProfitPoints}};
  std::vector<py::object> snapshot(TarnvexOrderSnapshotLength, py::none());
  for (const auto& [name, slot] : kSnapshotSlots) {
    snapshot[slot] = py::str(name);
  }
  std::vector<py::object> flags(TarnvexModeFlagsLength, py::none());
  std::vector<py::object> params(TarnvexTradeParamsLength, py::none());
  py::list settings;
  for (const replay::SettingInfo& setting : replay::AllSettings()) {
    (setting.isFlag ? flags : params)[setting.slot] = py::str(setting.name);
    settings.append(setting.name);
  }
  py::list paths;
  for (const replay::Path path : replay::kAllPaths) {
    paths.append(replay::PathName(path));
  }
  module.attr("SNAPSHOT_SLOTS") = py::tuple(py::cast(snapshot));
  module.attr("FLAG_SLOTS") = py::tuple(py::cast(flags));
  module.attr("PARAM_SLOTS") = py::tuple(py::cast(params));
  module.attr("SETTINGS") = py::tuple(settings);
  module.attr("PATHS") = py::tuple(paths);
  module.attr("ACTION_NONE") = static_cast<int>(TarnvexActionNone);
  module.attr("ACTION_MODIFY") = static_cast<int>(TarnvexActionModify);
  module.attr("ACTION_CLOSE") = static_cast<int>(TarnvexActionClose);
  module.attr("NO_PRICE") = TarnvexNoPrice;
  module.attr("EPSILON") = TarnvexEpsilon;
}

void TranslateErrors() {
  static py::handle inputError;
  static py::handle usageError;
  const py::module_ errors = py::module_::import("tarnvex._errors");
  // Kept for the life of the interpreter: the module holds them too.
  inputError = py::object(errors.attr("InputError")).release();
  usageError = py::object(errors.attr("UsageError")).release();
  py::register_exception_translator([](std::exception_ptr thrown) {
    try {
      if (thrown) {
        std::rethrow_exception(thrown);
      }
    } catch (const replay::InputError& error) {
      // Its message in Python's words: skip_bad_rows=True, not --skip-bad-rows.
      const py::object raised =
          inputError(error.Spelled(PythonSpelling), error.file(), error.line(), error.column(),
                     error.SpelledMessage(PythonSpelling));
      PyErr_SetObject(inputError.ptr(), raised.ptr());
    } catch (const replay::UsageError& error) {
      const py::object raised =
          usageError(error.Spelled(PythonSpelling), PythonName(error.option()), error.value());
      PyErr_SetObject(usageError.ptr(), raised.ptr());
    } catch (const replay::Cancelled&) {
      PyErr_SetString(PyExc_KeyboardInterrupt, "stopped");
    } catch (const std::system_error& error) {
      // Threads the system would not start: an OSError, with the advice.
      const py::object raised = py::reinterpret_steal<py::object>(
          PyObject_CallFunction(PyExc_OSError, "is", error.code().value(),
                                (std::string(error.what()) + " (give fewer jobs)").c_str()));
      if (raised) {
        PyErr_SetObject(PyExc_OSError, raised.ptr());
      }
    }
  });
}

}  // namespace
}  // namespace tarnvex::python

PYBIND11_MODULE(_tarnvex, module) {
  using namespace tarnvex::python;
  module.doc() = "The Tarnvex library's exports over arrays, and its replay engine.";
  module.attr("__version__") = std::to_string(TARNVEX_VERSION_MAJOR) + "." +
                               std::to_string(TARNVEX_VERSION_MINOR) + "." +
                               std::to_string(TARNVEX_VERSION_PATCH);
  TranslateErrors();
  // New files take the umask of the process as it is now, as the command
  // line's do.
  replay::LearnFileMode();
  AddExports(module);
  AddConstants(module);
  module.attr("FIGURES") = FigureTable();

  py::class_<replay::ReplayResult>(module, "_Replay")
      .def_property_readonly("labels",
                             [](const replay::ReplayResult& r) {
                               std::vector<std::string> labels;
                               for (const replay::Run& run : r.runs) {
                                 labels.push_back(run.label);
                               }
                               return labels;
                             })
      .def("json",
           [](const replay::ReplayResult& r) {
             return Text([&](std::ostream& out) { replay::WriteJson(out, r, PythonSpelling); });
           })
      .def(
          "text",
          [](const replay::ReplayResult& r, bool summaryOnly) {
            return Text([&](std::ostream& out) { replay::WriteText(out, r, summaryOnly); });
          },
          py::arg("summary_only") = false)
      .def("write_html",
           [](const replay::ReplayResult& r, const std::string& option, const std::string& path,
              const Files& inputs) {
             WriteOutput(option, path, inputs,
                         [&](std::ostream& out) { replay::WriteHtml(out, r); });
           })
      .def("write_svg",
           [](const replay::ReplayResult& r, const std::string& option, const std::string& path,
              const Files& inputs, std::size_t panels) {
             WriteOutput(option, path, inputs,
                         [&](std::ostream& out) { replay::WriteSvg(out, r, panels); });
           })
      .def("orders", &OrdersOf)
      .def("reasons", &ReasonsOf)
      .def("events", &EventsOf)
      .def("equity", &EquityOf)
      .def("equity_mtm", &MarkedEquityOf)
      .def("breakdown", [](const replay::ReplayResult& r,
                           const std::string& period) { return BreakdownOf(r, PeriodOf(period)); })
      .def("stats", &StatsOf)
      .def("run", &RunNamed)
      .def_property_readonly("point_size_warning", [](const replay::ReplayResult& r) {
        return replay::SpellOptions(r.context.pointSizeWarning, PythonSpelling);
      });

  py::class_<replay::SweepResult>(module, "_Sweep")
      .def("columns", [](const replay::SweepResult& r) { return SweepColumnsOf(r.table); })
      .def("header", [](const replay::SweepResult& r) { return SweepHeaderOf(r.table); })
      .def("stats", [](const replay::SweepResult& r) { return SweepStatsOf(r.table); })
      .def("text",
           [](const replay::SweepResult& r, std::size_t top) {
             return Text([&](std::ostream& out) { replay::WriteText(out, r.table, top); });
           })
      .def("write_html",
           [](const replay::SweepResult& r, const std::string& option, const std::string& path,
              const Files& inputs, const std::string& heatmap) {
             const replay::HeatmapAxes axes = HeatmapOf(heatmap, r.table.axes);
             WriteOutput(option, path, inputs,
                         [&](std::ostream& out) { replay::WriteHtml(out, r, axes); });
           });

  py::class_<replay::WalkForwardResult>(module, "_WalkForward")
      .def("folds", &FoldsOf)
      .def("stats", &StitchedOf)
      .def("equity", &StitchedEquityOf)
      .def("json",
           [](const replay::WalkForwardResult& r) {
             return Text([&](std::ostream& out) { replay::WriteJson(out, r); });
           })
      .def("text",
           [](const replay::WalkForwardResult& r) {
             return Text([&](std::ostream& out) { replay::WriteText(out, r); });
           })
      .def("write_html",
           [](const replay::WalkForwardResult& r, const std::string& option,
              const std::string& path, const Files& inputs, const std::string& heatmap) {
             const replay::HeatmapAxes axes = HeatmapOf(heatmap, r.axes);
             WriteOutput(option, path, inputs,
                         [&](std::ostream& out) { replay::WriteHtml(out, r, axes); });
           });

  module.def(
      "_replay",
      [](const py::dict& given, const py::object& show) {
        return RunOn(given, &replay::Replay, show);
      },
      py::arg("request"), py::arg("progress") = py::none());
  module.def(
      "_sweep",
      [](const py::dict& given, const py::object& show) {
        return RunOn(given, &replay::Sweep, show);
      },
      py::arg("request"), py::arg("progress") = py::none());
  module.def(
      "_walk_forward",
      [](const py::dict& given, const py::object& show) {
        return RunOn(given, &replay::WalkForward, show);
      },
      py::arg("request"), py::arg("progress") = py::none());
  // A sweep in parts on other processes: each part's text (the command
  // line's --shard JSON), and the parts ranked together by merge's rules.
  module.def(
      "_sweep_part",
      [](const py::dict& given) {
        const replay::SweepPart part = RunOn(given, &replay::SweepShard);
        return py::bytes(Text([&](std::ostream& out) { replay::WritePart(out, part); }));
      },
      py::arg("request"));
  module.def(
      "_merge_parts",
      [](const std::vector<std::string>& texts) {
        std::vector<replay::SweepPart> parts;
        std::vector<std::string> names;
        for (std::size_t p = 0; p < texts.size(); ++p) {
          names.push_back("part " + std::to_string(p + 1));
          parts.push_back(replay::ReadPart(names.back(), texts[p]));
        }
        replay::SweepResult result;
        result.table = replay::MergeParts(std::move(parts), names);
        return result;
      },
      py::arg("parts"));
  // Part `part` of `parts` of a walk-forward's folds, on another process:
  // per fold (worked, chosen or None, out-of-sample rank).
  module.def(
      "_walk_forward_choices",
      [](const py::dict& given, std::size_t part, std::size_t parts) {
        const std::vector<replay::FoldChoice> choices =
            RunOn(given, [part, parts](const replay::Request& request) {
              return replay::WalkForwardChoices(request, part, parts);
            });
        py::list folds;
        for (const replay::FoldChoice& choice : choices) {
          folds.append(py::make_tuple(choice.worked,
                                      choice.chosen ? py::cast(*choice.chosen) : py::none(),
                                      choice.outOfSampleRank));
        }
        return folds;
      },
      py::arg("request"), py::arg("part"), py::arg("parts"));
  module.def("_inspect",
             [](const py::dict& given) { return Facts(RunOn(given, &replay::Inspect)); });
  module.def("_read_prices", [](const py::dict& given) {
    replay::PriceTable table = RunOn(given, &replay::ReadPriceTable);
    return TableOf(table, PythonSpelling);
  });
  module.def("_html_report_available", &replay::HtmlReportAvailable);
  // The library's option table, for the tests that hold both fronts to it.
  module.def("_options", [] {
    py::list options;
    for (const replay::OptionInfo& option : replay::AllOptions()) {
      py::dict entry;
      entry["id"] = option.id;
      entry["group"] = option.group;
      entry["help"] = option.help;
      options.append(entry);
    }
    return options;
  });
  module.def("_check_outputs", [](const Files& inputs, const Files& outputs) {
    replay::CheckOutputs(Named(inputs), Named(outputs));
  });
}
