// A power loss, for tests: after a given number of writes to files, DOS
// answers nothing more (error 21, drive not ready), and once the run has
// closed its files, every write that was not yet flushed to the disk is
// undone and files made since their directory was last flushed are gone,
// as after the machine went off. What a kill cannot show: the order in
// which the program flushes its writes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/host_files.h"

namespace platform {

class PowerLoss {
 public:
  // The power fails at the write after the next `writes` writes.
  void Arm(int writes);
  bool armed() const { return armed_; }

  // Before a write of `count` bytes at `at` (or, for SetEnd, a file's end
  // moved to `at`): 0 when it may go ahead, 21 once the power is gone.
  std::uint16_t BeforeWrite(HostFile file, const std::string& path, std::int64_t at, std::size_t count);
  std::uint16_t BeforeSetEnd(HostFile file, const std::string& path, std::int64_t size);
  // A file just made; it stays only once it and its directory are flushed.
  void Made(HostFile file, const std::string& path);
  // What was written to the file is on the disk (and, with `directory`,
  // its name too).
  void Flushed(HostFile file, bool directory);
  bool cut() const { return cut_; }
  // Once the run has closed its files: the disk as the power loss left it.
  void LeaveDisk();

 private:
  struct Undo {
    std::int64_t at;
    std::string bytes;  // what lay there before
  };
  struct Pending {
    std::string path;
    std::int64_t size_before = -1;  // before the first write not yet flushed
    bool made = false;
    std::vector<Undo> undo;
  };
  using Identity = std::pair<std::uint64_t, std::uint64_t>;

  // True when the power goes now.
  bool Counts();
  Pending& PendingFor(HostFile file, const std::string& path);
  void Keep(HostFile file, const std::string& path, std::int64_t at, std::int64_t count);

  bool armed_ = false;
  bool cut_ = false;
  int writes_left_ = 0;
  std::map<Identity, Pending> pending_;
};

}  // namespace platform
