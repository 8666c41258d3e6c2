// Signals that end the tool: the work is asked to stop (the engine stops
// within a fraction of a second), every temporary file is removed at once,
// and the tool then dies of the signal, as its caller expects.
#pragma once

#include <stop_token>

namespace tarnvex::replay::cli {

// SIGINT, SIGTERM and SIGHUP stop the work through the token below; a
// second one, SIGPIPE, or work that does not stop within a second, end the
// tool at once. SIGXFSZ is ignored, so that a file size limit is a write
// error with a message.
void InstallSignalHandlers();
// The token a run's request takes.
std::stop_token StopToken();
// Whether one of them came.
bool SignalReceived();
// Dies of the signal that came.
int DieOfTheSignal();

}  // namespace tarnvex::replay::cli
