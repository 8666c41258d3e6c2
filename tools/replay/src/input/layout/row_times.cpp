// The layout of the times, from the time fields of the rows sampled; a
// refusal is placed at the row, field and byte it is about.
#include <tarnvex/replay/errors.h>

#include "input/layout/layout_steps.h"

namespace tarnvex::replay {

std::vector<TimeSample> TimeSamples(const LayoutSample& sample, const PriceLayout& layout) {
  std::vector<TimeSample> samples;
  samples.reserve(sample.rows.size());
  for (const SampledRow& row : sample.rows) {
    const Field& time = row.fields[static_cast<std::size_t>(layout.time)];
    const Field* timeOfDay =
        layout.timeOfDay >= 0 ? &row.fields[static_cast<std::size_t>(layout.timeOfDay)] : nullptr;
    samples.push_back(TimeSample{time.text, timeOfDay != nullptr ? timeOfDay->text : "", row.line});
  }
  return samples;
}

void FindTimeLayout(const LayoutSample& sample, PriceLayout& layout) {
  const LayoutOptions& options = sample.options;
  const TimeOptions timeOptions{options.timeFormat, options.timeUnit, sample.clock};
  if (sample.rows.empty()) {
    if (!options.timeFormat.empty()) {
      layout.times.kind = TimeKind::Custom;
      layout.times.format = options.timeFormat;
    }
    layout.times.clock = sample.clock;
    layout.times.joined = layout.timeOfDay >= 0;
    return;
  }
  const std::vector<TimeSample> samples = TimeSamples(sample, layout);
  TimeRefusal refusal;
  if (!DetectTimeLayout(samples, timeOptions, layout.times, refusal)) {
    const SampledRow& row = sample.rows[refusal.sample];
    const std::size_t offset =
        refusal.inTimeOfDay
            ? (layout.timeOfDay >= 0 ? row.fields[static_cast<std::size_t>(layout.timeOfDay)].offset
                                     : 0)
            : row.fields[static_cast<std::size_t>(layout.time)].offset;
    throw InputError(sample.name, row.line, offset + refusal.offset + 1, refusal.message);
  }
}

}  // namespace tarnvex::replay
