// An output file that appears whole or not at all: written to a temporary
// file beside it and renamed over it on Commit. "-" is standard output.
#pragma once

#include <fstream>
#include <ostream>
#include <string>

namespace tarnvex::replay {

class OutputFile {
 public:
  explicit OutputFile(std::string path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  std::ostream& Stream();
  // Throws InputError naming the file when it cannot be written.
  void Commit();

 private:
  std::string path_;
  std::string temporary_;
  std::ofstream file_;
  bool committed_ = false;
};

}  // namespace tarnvex::replay
