/*
 * Gives a writer its stream and publishes the result on Commit, which has to be the last step:
 * destruction without it discards the temporary file.
 */
#include "output_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "input_error.h"

namespace tarnvex::replay {

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  if (path_ == "-") {
    return;
  }
  // The process id keeps two processes writing the same path from sharing a temporary file.
  temporary_ = path_ + ".tmp-" + std::to_string(::getpid());
  file_.open(temporary_, std::ios::binary | std::ios::trunc);
  if (!file_) {
    throw InputError(path_, 0, 0, std::string("cannot write: ") + std::strerror(errno));
  }
}

OutputFile::~OutputFile() {
  if (!committed_ && !temporary_.empty()) {
    file_.close();
    std::remove(temporary_.c_str());
  }
}

std::ostream& OutputFile::Stream() { return path_ == "-" ? std::cout : file_; }

void OutputFile::Commit() {
  if (path_ == "-") {
    std::cout.flush();
    committed_ = true;
    return;
  }
  // Closing flushes the buffer, so a failed write shows up before the rename replaces the old
  // file.
  file_.close();
  if (!file_ || std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    throw InputError(path_, 0, 0, std::string("cannot write: ") + std::strerror(errno));
  }
  committed_ = true;
}

}  // namespace tarnvex::replay
