// DOS's host files on Windows: handles opened with DOS's own access and
// sharing, positioned reads and writes, record locks (LockFileEx), stamps
// from the file's information, and long paths throughout.
#include <windows.h>

#include <string>

#include "platform/dos/host_files.h"
#include "platform/dos/names.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_text.h"

namespace platform::host {
namespace {

HANDLE Handle(HostFile f) { return reinterpret_cast<HANDLE>(f); }
HostFile FileOf(HANDLE h) { return reinterpret_cast<HostFile>(h); }

OVERLAPPED At(std::int64_t at) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(at) & 0xFFFFFFFFu);
  o.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(at) >> 32);
  return o;
}

// The largest piece one ReadFile or WriteFile call takes.
constexpr std::size_t kMostAtOnce = 1u << 30;

}  // namespace

bool ShareModeOf(std::uint8_t mode, DWORD& share) {
  switch ((mode >> 4) & 7) {
    case 0:  // compatibility: Windows has none; other programs may open the file, as the board's do
    case 4:  // deny none
      share = FILE_SHARE_READ | FILE_SHARE_WRITE;
      return true;
    case 1:  // deny read and write
      share = 0;
      return true;
    case 2:  // deny write
      share = FILE_SHARE_READ;
      return true;
    case 3:  // deny read
      share = FILE_SHARE_WRITE;
      return true;
    default:
      return false;
  }
}

DWORD AccessOf(std::uint8_t mode) {
  switch (mode & 7) {
    case 0: return GENERIC_READ;
    case 1: return GENERIC_WRITE;
    default: return GENERIC_READ | GENERIC_WRITE;
  }
}

std::uint16_t OpenFile(const std::string& path, std::uint8_t mode, HostFile& file) {
  DWORD share = 0;
  if (!ShareModeOf(mode, share)) return doserr::kInvalidAccessCode;
  const std::wstring name = win32::SystemPath(path);
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return doserr::kAccessDenied;
  // A read-only file refuses write access to everyone, as DOS's attribute
  // does (the system itself may not, where its files lie on another's disk).
  if ((mode & 7) != 0 && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    return doserr::kAccessDenied;
  HANDLE h = ::CreateFileW(name.c_str(), AccessOf(mode), share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return win32::LastDosError();
  // Only a file on a disk is a file of the board: a pipe or a device (a
  // serial port, the console) is refused before anything reads it.
  if (::GetFileType(h) != FILE_TYPE_DISK) {
    ::CloseHandle(h);
    return doserr::kAccessDenied;
  }
  file = FileOf(h);
  return 0;
}

FileKind KindOf(const std::string& path) {
  const std::wstring name = win32::SystemPath(path);
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return FileKind::Directory;
  // Opened for nothing but its kind, links followed.
  HANDLE h = ::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return FileKind::Missing;
  FileKind kind = FileKind::Other;
  switch (::GetFileType(h)) {
    case FILE_TYPE_DISK: {
      BY_HANDLE_FILE_INFORMATION info;
      const bool directory = ::GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
      kind = directory ? FileKind::Directory : FileKind::Regular;
      break;
    }
    case FILE_TYPE_PIPE: kind = FileKind::Fifo; break;
    case FILE_TYPE_CHAR: kind = FileKind::Device; break;
    default: break;
  }
  ::CloseHandle(h);
  return kind;
}

std::uint16_t MakeFile(const std::string& path, bool exists, HostFile& file) {
  const std::wstring name = win32::SystemPath(path);
  DWORD keep = 0;  // the attributes a file made anew keeps of the one it replaces
  if (exists) {
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if (attributes & FILE_ATTRIBUTE_DIRECTORY) return doserr::kAccessDenied;
      if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // A link is removed and the file made anew: never written through
        // it into another file.
        if (!::DeleteFileW(name.c_str())) return win32::LastDosError();
      } else {
        // A file that may not be written may not be replaced either.
        if (attributes & FILE_ATTRIBUTE_READONLY) return doserr::kAccessDenied;
        keep = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
      }
    }
  }
  HANDLE h = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           CREATE_ALWAYS, keep | FILE_ATTRIBUTE_ARCHIVE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return win32::LastDosError();
  file = FileOf(h);
  return 0;
}

// A leftover that is read-only (or hidden, or a system file) can be neither
// deleted nor overwritten as it is: its attributes are cleared first.
std::uint16_t MakeScratchFile(const std::string& path, bool exists, HostFile& file) {
  const std::wstring name = win32::SystemPath(path);
  if (exists) {
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if (attributes & FILE_ATTRIBUTE_DIRECTORY) return doserr::kAccessDenied;
      constexpr DWORD kInTheWay = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
      if ((attributes & kInTheWay) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        ::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_NORMAL);
      // A link goes itself: the file it leads to is never written.
      if (!::DeleteFileW(name.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) return win32::LastDosError();
    }
  }
  HANDLE h = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_ARCHIVE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return win32::LastDosError();
  file = FileOf(h);
  return 0;
}

std::uint16_t RemoveFile(const std::string& path) {
  const std::wstring name = win32::SystemPath(path);
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return doserr::kAccessDenied;
    if ((attributes & FILE_ATTRIBUTE_READONLY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
      return doserr::kAccessDenied;
  }
  if (!::DeleteFileW(name.c_str())) return win32::LastDosError();
  return 0;
}

std::uint16_t RenameFile(const std::string& from, const std::string& to) {
  if (!::MoveFileExW(win32::SystemPath(from).c_str(), win32::SystemPath(to).c_str(), MOVEFILE_WRITE_THROUGH))
    return win32::LastDosError();
  return 0;
}

bool IsDirectory(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(win32::SystemPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::uint16_t FindEntry(const std::string& directory, const std::string& mask, bool directories) {
  std::string pattern = directory;
  if (pattern.empty() || pattern.back() != '\\') pattern += '\\';
  pattern += win32::Cp437ToUtf8(mask);
  WIN32_FIND_DATAW found;
  HANDLE h = ::FindFirstFileExW(win32::SystemPath(pattern).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = ::GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_NO_MORE_FILES ? doserr::kNoMoreFiles : doserr::kPathNotFound;
  }
  std::uint16_t result = doserr::kNoMoreFiles;
  do {
    const std::wstring n = found.cFileName;
    if (n == L"." || n == L"..") continue;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !directories) continue;
    result = 0;
    break;
  } while (::FindNextFileW(h, &found));
  ::FindClose(h);
  return result;
}

std::uint16_t CloseFile(HostFile f) {
  if (!::CloseHandle(Handle(f))) return win32::LastDosError();
  return 0;
}

std::uint16_t ReadAt(HostFile f, void* buffer, std::size_t count, std::int64_t at, std::size_t& got) {
  got = 0;
  OVERLAPPED o = At(at);
  DWORD n = 0;
  const DWORD want = static_cast<DWORD>(count < kMostAtOnce ? count : kMostAtOnce);
  if (!::ReadFile(Handle(f), buffer, want, &n, &o)) {
    const DWORD e = ::GetLastError();
    if (e == ERROR_HANDLE_EOF) return 0;  // at or past the end
    return win32::DosError(e);
  }
  got = n;
  return 0;
}

std::uint16_t WriteAt(HostFile f, const void* buffer, std::size_t count, std::int64_t at, std::size_t& written,
                      bool& full) {
  written = 0;
  full = false;
  OVERLAPPED o = At(at);
  DWORD n = 0;
  const DWORD want = static_cast<DWORD>(count < kMostAtOnce ? count : kMostAtOnce);
  if (!::WriteFile(Handle(f), buffer, want, &n, &o)) {
    const DWORD e = ::GetLastError();
    if (e == ERROR_DISK_FULL || e == ERROR_HANDLE_DISK_FULL) {
      written = n;
      full = true;
      return 0;
    }
    return win32::DosError(e);
  }
  written = n;
  if (n == 0 && want > 0) full = true;  // took nothing without an error: no room
  return 0;
}

// Offsets of all ones: the write goes to the file's end as it is then.
std::uint16_t AppendToFile(HostFile f, const void* buffer, std::size_t count, std::int64_t& at, std::size_t& written,
                           bool& full) {
  written = 0;
  full = false;
  OVERLAPPED o{};
  o.Offset = o.OffsetHigh = 0xFFFFFFFF;
  DWORD n = 0;
  const DWORD want = static_cast<DWORD>(count < kMostAtOnce ? count : kMostAtOnce);
  if (!::WriteFile(Handle(f), buffer, want, &n, &o)) {
    const DWORD e = ::GetLastError();
    if (e != ERROR_DISK_FULL && e != ERROR_HANDLE_DISK_FULL) return win32::DosError(e);
    full = true;
  }
  written = n;
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(Handle(f), &size)) return win32::LastDosError();
  at = size.QuadPart - static_cast<std::int64_t>(n);
  return 0;
}

std::uint16_t FileSize(HostFile f, std::int64_t& size) {
  LARGE_INTEGER n;
  if (!::GetFileSizeEx(Handle(f), &n)) return win32::LastDosError();
  size = n.QuadPart;
  return 0;
}

std::uint16_t SetFileEnd(HostFile f, std::int64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = size;
  if (!::SetFileInformationByHandle(Handle(f), FileEndOfFileInfo, &end, sizeof end)) return win32::LastDosError();
  return 0;
}

std::uint16_t SyncFile(HostFile f) {
  if (::FlushFileBuffers(Handle(f))) return 0;
  const DWORD e = ::GetLastError();
  // A handle opened to read, or a device: nothing of it to flush.
  if (e == ERROR_ACCESS_DENIED || e == ERROR_INVALID_HANDLE || e == ERROR_INVALID_FUNCTION) return 0;
  return win32::DosError(e);
}

// A new file takes its directory's security: there are no bits to give.
FileAccess AccessOf(HostFile) { return {}; }
void GiveAccess(HostFile, const FileAccess&) {}

// Windows' share modes show every holder to every user.
bool HoldersVisible(HostFile) { return true; }

// NTFS journals its directories: a name made is kept once the system has
// taken it.
bool SyncDirectoryOf(const std::string&, std::string&) { return true; }

std::uint16_t StampFile(HostFile f, FileStamp& stamp) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(Handle(f), &info)) return win32::LastDosError();
  stamp = FileStamp{};
  stamp.device = info.dwVolumeSerialNumber;
  stamp.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  auto ns = [](std::int64_t ticks) { return ticks * 100; };  // FILETIME counts 100 ns
  stamp.modified_ns = ns(static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime));
  FILE_BASIC_INFO basic;
  if (::GetFileInformationByHandleEx(Handle(f), FileBasicInfo, &basic, sizeof basic))
    stamp.changed_ns = ns(basic.ChangeTime.QuadPart);
  return 0;
}

std::uint16_t LockRange(HostFile f, std::int64_t at, std::int64_t length, bool lock, bool exclusive) {
  OVERLAPPED o = At(at);
  const auto bytes = static_cast<std::uint64_t>(length);
  const DWORD low = static_cast<DWORD>(bytes & 0xFFFFFFFFu), high = static_cast<DWORD>(bytes >> 32);
  const BOOL done = lock ? ::LockFileEx(Handle(f), LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0),
                                        0, low, high, &o)
                         : ::UnlockFileEx(Handle(f), 0, low, high, &o);
  if (done) return 0;
  const DWORD e = ::GetLastError();
  if (e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING) return doserr::kLockViolation;
  return win32::DosError(e);
}

// Gathered writes reach the disk later than the write that made them: they
// are gathered only into a file on a disk with ample room, so that a write
// that comes short is seen at that write.
bool RoomToGather(HostFile f, std::size_t gather) {
  if (::GetFileType(Handle(f)) != FILE_TYPE_DISK) return false;
  wchar_t path[4096];
  const DWORD n = ::GetFinalPathNameByHandleW(Handle(f), path, 4096, FILE_NAME_NORMALIZED);
  if (n == 0 || n >= 4096) return false;
  std::wstring directory(path, n);
  const std::size_t cut = directory.find_last_of(L'\\');
  if (cut == std::wstring::npos) return false;
  directory.resize(cut + 1);
  ULARGE_INTEGER available;
  if (!::GetDiskFreeSpaceExW(directory.c_str(), &available, nullptr, nullptr)) return false;
  return available.QuadPart >= 4 * static_cast<std::uint64_t>(gather);
}

// Windows copies no range between two open files inside the system: the
// copy goes through memory.
std::uint16_t CopyInSystem(HostFile, std::int64_t, HostFile, std::int64_t, std::int64_t, std::int64_t& copied,
                           bool& refused, bool& full) {
  copied = 0;
  refused = true;
  full = false;
  return 0;
}

// The system writes its cache out by itself; the flushes below and the
// commit's put it on the disk.
void StartWriteOut(HostFile, std::int64_t, std::int64_t) {}

HostFile OwnDescription(HostFile f) {
  HANDLE own = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), Handle(f), ::GetCurrentProcess(), &own, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
    return kNoFile;
  return FileOf(own);
}

void SyncData(HostFile f) { ::FlushFileBuffers(Handle(f)); }

// No cheap way to ask: the reads ahead are read as they come.
bool InMemory(HostFile, std::int64_t) { return true; }

void WillNeed(HostFile, std::int64_t, std::int64_t) {}

// No queue of many reads here: the reads ahead are read one at a time, by a
// few threads side by side.
struct ReadQueue {};

ReadQueue* OpenReadQueue() { return nullptr; }

void CloseReadQueue(ReadQueue* queue) { delete queue; }

bool QueueStridedReads(ReadQueue&, HostFile, char*, std::uint16_t, std::int64_t, std::int64_t, std::int64_t,
                       std::int32_t*) {
  return false;
}

}  // namespace platform::host
