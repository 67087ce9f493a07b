#include "platform/dos/power_loss.h"

#include <algorithm>

#include "platform/dos/dos_values.h"
#include "platform/dos/names.h"

namespace platform {

namespace {
constexpr std::uint16_t kDriveNotReady = 21;
}  // namespace

void PowerLoss::Arm(int writes) {
  armed_ = true;
  writes_left_ = writes;
}

bool PowerLoss::Counts() {
  if (writes_left_ > 0) {
    --writes_left_;
    return false;
  }
  cut_ = true;
  return true;
}

PowerLoss::Pending& PowerLoss::PendingFor(HostFile file, const std::string& path) {
  FileStamp stamp;
  host::StampFile(file, stamp);
  Pending& p = pending_[{stamp.device, stamp.inode}];
  p.path = path;
  if (p.size_before < 0) p.size_before = stamp.size;
  return p;
}

void PowerLoss::Keep(HostFile file, const std::string& path, std::int64_t at, std::int64_t count) {
  Pending& p = PendingFor(file, path);
  std::int64_t size = 0;
  host::FileSize(file, size);
  const std::int64_t end = std::min(size, at + count);
  if (end <= at) return;
  Undo u{at, std::string(static_cast<std::size_t>(end - at), '\0')};
  std::size_t got = 0;
  host::ReadAt(file, u.bytes.data(), u.bytes.size(), at, got);
  u.bytes.resize(got);
  p.undo.push_back(std::move(u));
}

std::uint16_t PowerLoss::BeforeWrite(HostFile file, const std::string& path, std::int64_t at, std::size_t count) {
  if (cut_ || Counts()) return kDriveNotReady;
  Keep(file, path, at, static_cast<std::int64_t>(count));
  return 0;
}

std::uint16_t PowerLoss::BeforeSetEnd(HostFile file, const std::string& path, std::int64_t size) {
  if (cut_ || Counts()) return kDriveNotReady;
  std::int64_t now = 0;
  host::FileSize(file, now);
  Keep(file, path, size, now - size);  // the bytes a shortening cuts off
  return 0;
}

void PowerLoss::Made(HostFile file, const std::string& path) { PendingFor(file, path).made = true; }

void PowerLoss::Flushed(HostFile file, bool directory) {
  FileStamp stamp;
  host::StampFile(file, stamp);
  auto it = pending_.find({stamp.device, stamp.inode});
  if (it == pending_.end()) return;
  Pending& p = it->second;
  p.undo.clear();
  p.size_before = -1;
  if (directory || !p.made) pending_.erase(it);
}

// The disk keeps only what was flushed: each file gets back the bytes its
// unflushed writes replaced and its length before them; a file whose name
// was never flushed is gone.
void PowerLoss::LeaveDisk() {
  if (!cut_) return;
  for (auto& [identity, p] : pending_) {
    if (p.made) {
      host::RemoveFile(p.path);
      continue;
    }
    HostFile f = kNoFile;
    if (host::OpenFile(p.path, 2, f) != 0) continue;
    FileStamp stamp;
    host::StampFile(f, stamp);
    if (std::pair{stamp.device, stamp.inode} == identity) {
      for (auto u = p.undo.rbegin(); u != p.undo.rend(); ++u) {
        std::size_t written = 0;
        bool full = false;
        host::WriteAt(f, u->bytes.data(), u->bytes.size(), u->at, written, full);
      }
      if (p.size_before >= 0) host::SetFileEnd(f, p.size_before);
    }
    host::CloseFile(f);
  }
  pending_.clear();
}

}  // namespace platform
