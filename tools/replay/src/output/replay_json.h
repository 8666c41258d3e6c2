// The statistics as JSON, the same in every JSON the tool writes.
#pragma once

#include <tarnvex/replay/figures.h>
#include <tarnvex/replay/results.h>

#include <string>

namespace tarnvex::replay {

// The statistics as the fields of a JSON object, without the braces; the
// figures in money too when a point value is given.
std::string StatisticsJson(const Statistics& statistics, const MoneyUnit& money);
// The figures of one group as the fields of a JSON object, in the order of
// the table of figures.
std::string FiguresJson(FigureGroup group, const Summary& summary, const Statistics& statistics,
                        const MoneyUnit& money);

}  // namespace tarnvex::replay
