#include "cli/signals.h"

#include <tarnvex/replay/output_set.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace tarnvex::replay::cli {
namespace {

std::atomic<int> received{0};

// Made before the handlers are installed, so that they find it made.
std::stop_source& Stopping() {
  static std::stop_source source;
  return source;
}

// A signal's default action, now: the tool dies of it.
void Die(int signal) {
  std::signal(signal, SIG_DFL);
  ::raise(signal);
}

// A handler leaves errno as it found it: the code it interrupted may be
// about to read it (an unlink of a file already gone sets it).
class KeepErrno {
 public:
  KeepErrno() : saved_(errno) {}
  KeepErrno(const KeepErrno&) = delete;
  KeepErrno& operator=(const KeepErrno&) = delete;
  ~KeepErrno() { errno = saved_; }

 private:
  int saved_;
};

extern "C" void AskToStop(int signal) {
  const KeepErrno keep;
  RemoveTemporaryFiles();
  received.store(signal);
  // Nothing else ever takes the stop state's lock (no stop callbacks are
  // registered), so asking from here cannot wait on it.
  Stopping().request_stop();
  // Work that cannot see the request (a read from a pipe that blocks) is
  // ended by the alarm.
  ::alarm(1);
}

extern "C" void StopNow(int signal) {
  // Dying can wait until the handler returns (the signal is blocked in it).
  const KeepErrno keep;
  RemoveTemporaryFiles();
  const int first = received.load();
  Die(first != 0 ? first : signal);
}

}  // namespace

void InstallSignalHandlers() {
  LearnFileMode();
  Stopping();
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  // Once: a second signal does what it does by default.
  action.sa_flags = static_cast<int>(SA_RESETHAND);
  action.sa_handler = AskToStop;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    ::sigaction(signal, &action, nullptr);
  }
  action.sa_handler = StopNow;
  for (const int signal : {SIGPIPE, SIGALRM}) {
    ::sigaction(signal, &action, nullptr);
  }
  std::signal(SIGXFSZ, SIG_IGN);
}

std::stop_token StopToken() { return Stopping().get_token(); }

bool SignalReceived() { return received.load() != 0; }

int DieOfTheSignal() {
  const int signal = received.load();
  RemoveTemporaryFiles();
  Die(signal);
  return 128 + signal;  // the signal is blocked: say it the shell's way
}

}  // namespace tarnvex::replay::cli
