// The replay engine: recorded prices played through the library's six
// exports as a host script would, the broker's fills simulated. One request
// (request.h) says what to replay; each run gives back a plain result
// (results.h) that the writers (writers.h) turn into text, CSV, JSON, SVG
// or HTML. Every run throws InputError for input it cannot use, UsageError
// for a request that does not hold and Cancelled when the request's stop
// token asked it to stop.
#pragma once

#include <tarnvex/replay/errors.h>
#include <tarnvex/replay/prices.h>
#include <tarnvex/replay/request.h>
#include <tarnvex/replay/results.h>
#include <tarnvex/replay/settings.h>

#include <string>
#include <vector>

namespace tarnvex::replay {

// What the engine makes of the request's prices and their layout options:
// reads every row, and compares the prices with the settings' PointSize
// when it is given (above zero). A file it cannot replay comes back with
// its refusal; only a file that cannot be opened throws. Prices in memory
// come back with their first bad row as the refusal; columns that make no
// prices throw the UsageError a replay would.
InspectResult Inspect(const Request& request);

// Replays the orders once, or once per path of a bar file.
ReplayResult Replay(const Request& request);

// Replays every combination of the request's axes (or those its search
// draws) and ranks them.
SweepResult Sweep(const Request& request);

// Replays the request's shard of the sweep's combinations, for MergeParts.
// The prices must be a file that can be read again (not a pipe).
SweepPart SweepShard(const Request& request);

// Chooses the best combination on each training window and replays it on
// the test window after it; the prices are read twice.
WalkForwardResult WalkForward(const Request& request);
// Part `part` of `parts` of a walk-forward's folds (every parts-th from the
// part-th on): the choice of each of them, replaying every combination on
// its windows; the others' are not worked. Given every fold's choice
// (Request::foldChoices), WalkForward replays only the chosen combinations
// and gives what one process gives.
std::vector<FoldChoice> WalkForwardChoices(const Request& request, std::size_t part,
                                           std::size_t parts);

// Reads a part written by WritePart; throws InputError naming the file
// when it is not one.
SweepPart ReadPartFile(const std::string& file);
SweepPart ReadPart(const std::string& file, const std::string& text);

// Ranks the parts of one sweep together into what one process gives.
// Throws UsageError, naming the files, when the parts are of different
// sweeps, or a part is missing or given twice. files[i] names parts[i].
SweepTable MergeParts(std::vector<SweepPart> parts, const std::vector<std::string>& files);

// The orders of an orders file (time, type: buy or sell), sorted by time.
std::vector<OrderRequest> ReadOrdersFile(const std::string& path);

}  // namespace tarnvex::replay
