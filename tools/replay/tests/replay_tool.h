// Runs the built tarnvex-replay in a scratch directory of its own.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace replay_test {

struct Outcome {
  int exitCode;
  std::string out;
  std::string err;
};

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

class ScratchDir {
 public:
  ScratchDir() {
    char pattern[] = "/tmp/tarnvex-replay-test-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~ScratchDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ + "/" + name, std::ios::binary) << text;
    return path_ + "/" + name;
  }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  // Lists the directory, to see that nothing was left half-written.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    std::istringstream list(Run("ls -1 '" + path_ + "'").out);
    for (std::string name; std::getline(list, name);) {
      names.push_back(name);
    }
    return names;
  }

  // Runs the tool from inside the directory; arguments go to the shell.
  Outcome Replay(const std::string& arguments) const {
    return Run("cd '" + path_ + "' && '" REPLAY_TOOL "' " + arguments);
  }
  Outcome Run(const std::string& command) const {
    const std::string out = path_ + "/.stdout";
    const std::string err = path_ + "/.stderr";
    const int status = std::system((command + " >'" + out + "' 2>'" + err + "'").c_str());
    Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(out), ReadText(err)};
    std::remove(out.c_str());
    std::remove(err.c_str());
    return outcome;
  }

 private:
  std::string path_;
};

// The settings every fixture starts from: nothing switched on, a step
// ladder too wide to act, a point of 0.01.
inline std::string Settings(const std::string& changes) {
  std::string base =
      "UseFibonacci = false\nUseTrailing = false\nUseStealth = false\nUseSafe = false\n"
      "StepPoints = 20\nTrailAfterSteps = 1\nMaxLossPoints = 20\nTakeProfitPoints = 100\n"
      "StopLossPoints = 30\nStallExitHours = 10\nLossExitHours = 10\nLossExitPoints = 20\n"
      "PointSize = 0.01\nStopGapPoints = 10\n";
  // Each line of changes replaces the line of the same key.
  std::istringstream lines(changes);
  for (std::string line; std::getline(lines, line);) {
    const std::string key = line.substr(0, line.find(' '));
    const auto at = base.find(key + " =");
    if (at != std::string::npos) {
      base.replace(at, base.find('\n', at) - at, line);
    } else {
      base += line + "\n";
    }
  }
  return base;
}

// The rows of an events CSV, each split at commas, without the header.
inline std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    for (std::string field; std::getline(split, field, ',');) {
      fields.push_back(field);
    }
    if (!line.empty() && line.back() == ',') {
      fields.emplace_back();
    }
    rows.push_back(fields);
  }
  return rows;
}

}  // namespace replay_test
