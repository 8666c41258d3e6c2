// The layout of the times, from the time fields of the rows sampled; a
// refusal is placed at the row, field and byte it is about. With
// --skip-bad-rows, rows at the top whose time fits no layout are bad rows
// like any other: the first row that does decides.
#include <tarnvex/replay/errors.h>

#include "input/layout/known_names.h"
#include "input/layout/layout_steps.h"

namespace tarnvex::replay {

std::vector<TimeSample> TimeSamples(const LayoutSample& sample, const PriceLayout& layout,
                                    std::size_t from) {
  std::vector<TimeSample> samples;
  samples.reserve(sample.rows.size() - from);
  for (std::size_t i = from; i < sample.rows.size(); ++i) {
    const SampledRow& row = sample.rows[i];
    const Field& time = row.fields[static_cast<std::size_t>(layout.time)];
    const Field* timeOfDay =
        layout.timeOfDay >= 0 ? &row.fields[static_cast<std::size_t>(layout.timeOfDay)] : nullptr;
    samples.push_back(TimeSample{time.text, timeOfDay != nullptr ? timeOfDay->text : "", row.line});
  }
  return samples;
}

void FindTimeLayout(LayoutSample& sample, PriceLayout& layout) {
  const LayoutOptions& options = sample.options;
  const bool dateColumn = layout.time >= 0 &&
                          static_cast<std::size_t>(layout.time) < layout.names.size() &&
                          Plain(layout.names[static_cast<std::size_t>(layout.time)]) == "date";
  const TimeOptions timeOptions{options.timeFormat, options.timeUnit, sample.clock, dateColumn};
  if (sample.rows.empty()) {
    if (!options.timeFormat.empty()) {
      layout.times.kind = TimeKind::Custom;
      layout.times.format = options.timeFormat;
    }
    layout.times.clock = sample.clock;
    layout.times.joined = layout.timeOfDay >= 0;
    return;
  }
  TimeRefusal first;
  for (std::size_t from = 0; from < sample.rows.size(); ++from) {
    const std::vector<TimeSample> samples = TimeSamples(sample, layout, from);
    TimeRefusal refusal;
    if (DetectTimeLayout(samples, timeOptions, layout.times, refusal)) {
      sample.firstTimed = from;
      return;
    }
    refusal.sample += from;
    if (from == 0) {
      first = refusal;
    }
    // Only a refusal of the deciding row's time leaves it out.
    if (!options.skipBadRows || refusal.sample != from) {
      break;
    }
  }
  const SampledRow& row = sample.rows[first.sample];
  const std::size_t offset =
      first.inTimeOfDay
          ? (layout.timeOfDay >= 0 ? row.fields[static_cast<std::size_t>(layout.timeOfDay)].offset
                                   : 0)
          : row.fields[static_cast<std::size_t>(layout.time)].offset;
  throw InputError(sample.name, row.line, offset + first.offset + 1, first.message);
}

}  // namespace tarnvex::replay
