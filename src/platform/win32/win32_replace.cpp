// Putting a rewritten copy in its file's place on Windows: in one step
// (ReplaceFileW, which keeps the replaced file's attributes, security and
// name), at the file a link leads to, and never while another program holds
// the file open: DOS's share modes refuse that, and so does this.
#include <windows.h>

#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/host_files.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_text.h"

namespace platform::host {
namespace {

std::wstring Sys(const std::string& path) { return win32::SystemPath(path); }

// Where an open file really lies: its final path, links followed.
std::uint16_t FinalPathOf(HANDLE h, std::string& path) {
  std::wstring buffer(1024, L'\0');
  for (;;) {
    const DWORD n = ::GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return win32::LastDosError();
    if (n < buffer.size()) {
      buffer.resize(n);
      path = win32::HostPath(buffer);
      return 0;
    }
    buffer.resize(n + 1);
  }
}

bool InformationOf(HANDLE h, BY_HANDLE_FILE_INFORMATION& info) { return ::GetFileInformationByHandle(h, &info) != 0; }

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// The file a name leads to, opened for nothing but its information.
HANDLE OpenToLookAt(const std::string& path) {
  return ::CreateFileW(Sys(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// A name beside `target` that no entry has.
std::string FreeNameBeside(const std::string& target, const char* what) {
  const std::string base = target + "." + what + std::to_string(::GetCurrentProcessId());
  for (unsigned n = 0;; ++n) {
    const std::string name = base + "-" + std::to_string(n);
    if (::GetFileAttributesW(Sys(name).c_str()) == INVALID_FILE_ATTRIBUTES) return name;
  }
}

// A copy of `from` beside `target`, on the disk, for a target on another
// volume: a file cannot be put in place across volumes in one step.
std::uint16_t StageBeside(const std::string& from, const std::string& target, std::string& staged) {
  staged = FreeNameBeside(target, "varnek-stage");
  if (!::CopyFileW(Sys(from).c_str(), Sys(staged).c_str(), TRUE)) return win32::LastDosError();
  HANDLE h = ::CreateFileW(Sys(staged).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  std::uint16_t error = 0;
  if (h == INVALID_HANDLE_VALUE || !::FlushFileBuffers(h)) error = win32::LastDosError();
  if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  if (error) ::DeleteFileW(Sys(staged).c_str());
  return error;
}

// Puts the closed file `copy` in the place of the file at `target` (a real
// path, no link), which keeps its name, attributes and security; the old
// file is left at `old_at` for the caller to remove. Refused with both files
// as they were (32 while another program holds the target open).
std::uint16_t PutInPlace(const std::string& copy, const std::string& target, std::string& old_at) {
  old_at.clear();
  std::string incoming = copy;
  std::string staged;
  HANDLE a = OpenToLookAt(copy), b = OpenToLookAt(target);
  BY_HANDLE_FILE_INFORMATION ia{}, ib{};
  const bool known = a != INVALID_HANDLE_VALUE && b != INVALID_HANDLE_VALUE && InformationOf(a, ia) &&
                     InformationOf(b, ib);
  if (a != INVALID_HANDLE_VALUE) ::CloseHandle(a);
  if (b != INVALID_HANDLE_VALUE) ::CloseHandle(b);
  if (!known) return win32::LastDosError();
  if (ia.dwVolumeSerialNumber != ib.dwVolumeSerialNumber) {
    if (std::uint16_t e = StageBeside(copy, target, staged)) return e;
    incoming = staged;
  }
  // ReplaceFileW keeps the attributes on Windows itself; they are given to
  // the copy first all the same, for the systems that do not.
  const DWORD kept = ib.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  ::SetFileAttributesW(Sys(incoming).c_str(), kept ? kept : FILE_ATTRIBUTE_NORMAL);
  const std::string backup = FreeNameBeside(target, "varnek-old");
  if (!::ReplaceFileW(Sys(target).c_str(), Sys(incoming).c_str(), Sys(backup).c_str(),
                      REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) {
    const DWORD e = ::GetLastError();
    // The old file was moved aside but the copy could not follow: it goes
    // back to its name. (With the other failures both keep their names.)
    if (e == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
      ::MoveFileExW(Sys(backup).c_str(), Sys(target).c_str(), MOVEFILE_WRITE_THROUGH);
    if (!staged.empty()) ::DeleteFileW(Sys(staged).c_str());
    if (e == ERROR_SHARING_VIOLATION || e == ERROR_UNABLE_TO_REMOVE_REPLACED || e == ERROR_LOCK_VIOLATION ||
        e == ERROR_USER_MAPPED_FILE)
      return doserr::kSharingViolation;
    if (e == ERROR_UNABLE_TO_MOVE_REPLACEMENT || e == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
      return doserr::kAccessDenied;
    return win32::DosError(e);
  }
  if (!staged.empty()) ::DeleteFileW(Sys(copy).c_str());
  old_at = backup;
  return 0;
}

// Opens again, with its own mode, a handle that a refused replacement
// closed; its position and reads ahead are the handle table's and stay.
void Reopen(OpenHandle& h) {
  HostFile file = kNoFile;
  if (OpenFile(h.host_path, h.open_mode, file) == 0) h.file = file;
}

}  // namespace

// The system writes a replacement through to the disk (ReplaceFileW, a
// move written through): nothing is left to warn of.
std::uint16_t ReplaceByName(const std::string& source, const std::string& target, bool target_exists,
                            std::string& warning) {
  warning.clear();
  if (!target_exists) {
    if (!::MoveFileExW(Sys(source).c_str(), Sys(target).c_str(), MOVEFILE_WRITE_THROUGH | MOVEFILE_COPY_ALLOWED))
      return win32::LastDosError();
    return 0;
  }
  HANDLE h = OpenToLookAt(target);
  if (h == INVALID_HANDLE_VALUE) return win32::LastDosError();
  std::string real;
  std::uint16_t error = FinalPathOf(h, real);
  ::CloseHandle(h);
  if (error) return error;
  const DWORD attributes = ::GetFileAttributesW(Sys(real).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return win32::LastDosError();
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) return doserr::kAccessDenied;
  std::string old_at;
  if (std::uint16_t e = PutInPlace(source, real, old_at)) return e;
  ::DeleteFileW(Sys(old_at).c_str());
  return 0;
}

std::uint16_t ReplaceOpen(OpenHandle& copy, OpenHandle& original, const FileStamp& expected, std::string& warning) {
  warning.clear();
  if (std::uint16_t e = dos::FlushWrites(original)) return e;
  HANDLE held = reinterpret_cast<HANDLE>(original.file);
  std::string target;
  if (std::uint16_t e = FinalPathOf(held, target)) return e;
  // Another file has taken the name since the copy began: it is not the
  // copy's to replace.
  BY_HANDLE_FILE_INFORMATION ours{}, named{};
  HANDLE by_name = OpenToLookAt(original.host_path);
  const bool same = by_name != INVALID_HANDLE_VALUE && InformationOf(by_name, named) && InformationOf(held, ours) &&
                    SameFile(ours, named);
  if (by_name != INVALID_HANDLE_VALUE) ::CloseHandle(by_name);
  if (!same) return doserr::kAccessDenied;
  if (ours.dwFileAttributes & FILE_ATTRIBUTE_READONLY) return doserr::kAccessDenied;

  // The file may be open in this run only: its own handles are closed, and
  // an open of it that shares nothing must then be granted. While that open
  // is held no other program can open the file, so its stamp is looked at
  // there.
  ::CloseHandle(reinterpret_cast<HANDLE>(copy.file));
  ::CloseHandle(held);
  copy.file = original.file = kNoFile;
  auto refuse = [&](std::uint16_t error) {
    Reopen(original);
    Reopen(copy);
    return error;
  };
  HANDLE alone = ::CreateFileW(Sys(target).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (alone == INVALID_HANDLE_VALUE) {
    const DWORD e = ::GetLastError();
    return refuse(e == ERROR_SHARING_VIOLATION ? doserr::kSharingViolation : win32::DosError(e));
  }
  FileStamp now;
  const std::uint16_t stamped = StampFile(reinterpret_cast<HostFile>(alone), now);
  ::CloseHandle(alone);
  if (stamped) return refuse(stamped);
  if (now != expected) return refuse(doserr::kAccessDenied);  // written to since the copy began

  std::string old_at;
  if (std::uint16_t e = PutInPlace(copy.host_path, target, old_at)) return refuse(e);
  // The old file is removed when its last handle closes, on the background
  // thread, as the run-time closes the replaced file's handle.
  HANDLE old = ::CreateFileW(Sys(old_at).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (old == INVALID_HANDLE_VALUE) ::DeleteFileW(Sys(old_at).c_str());
  else original.file = reinterpret_cast<HostFile>(old);
  return 0;
}

}  // namespace platform::host
