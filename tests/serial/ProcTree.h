#pragma once
// A /proc of its own for the tests of who holds a device: processes with a
// command name and descriptors, and the lock table.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/TempDir.h"
#include "serial/PortHolders.h"

namespace dtu::test {

class ProcTree {
 public:
  TProcView View() const { return {dir_.Path(), 42}; }

  // `fds`: paths the process has open. `hidden`: its descriptors cannot be read.
  void AddProcess(int pid, const std::string& name, const std::vector<std::string>& fds, bool hidden = false) {
    const std::filesystem::path folder = std::filesystem::path(dir_.Path()) / std::to_string(pid);
    std::filesystem::create_directories(folder);
    WriteFileBytes((folder / "comm").string(), name + "\n");
    if (hidden) {
      WriteFileBytes((folder / "fd").string(), "");  // cannot be listed
      return;
    }
    std::filesystem::create_directories(folder / "fd");
    int fd = 3;
    for (const std::string& path : fds) std::filesystem::create_symlink(path, folder / "fd" / std::to_string(fd++));
  }

  // A flock entry of `pid` on `path` as the kernel writes it; `waiting`: queued behind the holder.
  void AddLock(int pid, const std::string& path, bool waiting = false) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    char line[160];
    std::snprintf(line, sizeof line, "%d: %sFLOCK  ADVISORY  WRITE %d %02x:%02x:%llu 0 EOF\n", ++locks_,
                  waiting ? "-> " : "", pid, ::major(st.st_dev), ::minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    table_ += line;
    WriteFileBytes(dir_.File("locks"), table_);
  }

 private:
  TempDir dir_;
  std::string table_;
  int locks_ = 0;
};

}  // namespace dtu::test
