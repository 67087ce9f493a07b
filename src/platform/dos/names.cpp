// DOS names on the host's disk: the one resolver of every name the program
// gives to DOS, the same on every system. The DOS rules are here; what a
// drive letter stands for, what a directory holds and how a host path is
// written come from the host's seam (host_files.h).
#include "platform/dos/names.h"

#include <string>
#include <vector>

#include "platform/dos/host_files.h"

namespace platform {
namespace {

constexpr std::string_view kDriveVariable = "VARNEK_DRIVE_";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// DOS folds the case of the letters A to Z only, whatever the host's locale.
bool SameButForCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

bool HasDrive(std::string_view name) { return name.size() >= 2 && name[1] == ':' && IsLetter(name[0]); }

// The components of a name, empty ones kept (the last names the entry).
std::vector<std::string_view> Components(std::string_view name) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || IsSeparator(name[i])) {
      parts.push_back(name.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// A component as DOS takes it: a name and an extension, each without its
// trailing blanks, and no dot for an empty extension ("USERS ." and
// "USERS." are USERS, "USERS .DAT " is USERS.DAT). Trailing dots go all
// together, as no DOS name ends in one. "." and ".." stay the words they are.
std::string DosComponent(std::string_view part) {
  if (part == "." || part == "..") return std::string(part);
  std::string c(part);
  while (!c.empty() && (c.back() == ' ' || c.back() == '.')) c.pop_back();
  const std::size_t dot = c.rfind('.');
  if (dot != std::string::npos) {
    std::size_t name_end = dot;
    while (name_end > 0 && c[name_end - 1] == ' ') --name_end;
    c.erase(name_end, dot - name_end);
  }
  return c;
}

// A host path's names with "." and ".." taken as words, as for a name's.
std::vector<std::string> Lexical(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& n : names) {
    if (n == ".") continue;
    if (n == "..") {
      if (!out.empty()) out.pop_back();
      continue;
    }
    out.push_back(n);
  }
  return out;
}

// Where a name begins: a root, the host's own names below it (a drive's
// directory, or the run's), of which ".." never climbs over the first
// `floor`, and the rest of the name.
struct Start {
  std::uint16_t error = 0;
  char unmapped_drive = 0;
  std::string root;
  std::vector<std::string> below;
  std::size_t floor = 0;
  std::string_view rest;
};

Start AtHostPath(const std::string& path, bool whole_drive) {
  Start s;
  std::vector<std::string> names;
  s.root = host::SplitPath(path, names);
  s.below = Lexical(names);
  s.floor = whole_drive ? s.below.size() : 0;
  return s;
}

// "X:": the directory of VARNEK_DRIVE_X, the whole of which is the drive
// (".." stops at it), else the host's own drive by that letter. A drive's
// current directory is its root, but for the host's drive that holds the
// run's directory, whose current directory is the run's.
Start AtDrive(std::string_view name, const std::string& cwd, const std::map<std::string, std::string>& env) {
  const char letter = Upper(name[0]);
  const std::string_view rest = name.substr(2);
  Start s;
  const auto mapped = env.find(std::string(kDriveVariable) + letter);
  if (mapped != env.end() && !mapped->second.empty()) {
    s = AtHostPath(host::HostName(mapped->second), true);
  } else if (std::string root; host::DriveRoot(letter, root)) {
    std::vector<std::string> run_below;
    const std::string run_root = host::SplitPath(cwd, run_below);
    if ((rest.empty() || !IsSeparator(rest[0])) && SameButForCase(root, run_root)) {
      s = AtHostPath(cwd, false);
    } else {
      s.root = root;
    }
  } else {
    s.error = doserr::kPathNotFound;
    s.unmapped_drive = letter;
  }
  s.rest = rest;
  return s;
}

// "\\server\share": the share's root, where the host reaches it.
Start AtShare(std::string_view name) {
  Start s;
  std::string_view after = name.substr(2);
  const std::size_t server_end = after.find_first_of("\\/");
  const std::string_view server = after.substr(0, server_end);
  after = server_end == std::string_view::npos ? std::string_view() : after.substr(server_end + 1);
  const std::size_t share_end = after.find_first_of("\\/");
  const std::string_view share = after.substr(0, share_end);
  if (server.empty() || share.empty() || !host::ShareRoot(host::HostName(server), host::HostName(share), s.root)) {
    s.error = doserr::kPathNotFound;
    return s;
  }
  s.rest = share_end == std::string_view::npos ? std::string_view() : after.substr(share_end);
  return s;
}

Start StartOf(std::string_view name, const std::string& cwd, const std::map<std::string, std::string>& env) {
  if (HasDrive(name)) return AtDrive(name, cwd, env);
  if (name.size() >= 2 && IsSeparator(name[0]) && IsSeparator(name[1])) return AtShare(name);
  Start s = AtHostPath(cwd, false);
  if (!name.empty() && IsSeparator(name[0])) {
    // The root of the run's drive.
    s.below.clear();
    if (s.root.empty()) s.error = doserr::kPathNotFound;
  }
  s.rest = name;
  return s;
}

std::string Written(const std::string& root, const std::vector<std::string>& below) {
  std::string path = root;
  for (const std::string& n : below) path = host::JoinPath(path, n);
  return path.empty() ? std::string(".") : path;
}

// The entry of `dir` that a component names: the entry of exactly its name;
// else, of the entries equal to it but for case, the first in byte order;
// else the one the system itself finds by it (Windows: a short name, a
// letter beyond A to Z in another case). Empty when none.
std::string MatchEntry(const std::string& dir, const std::string& name) {
  const std::string found = host::EntryNamed(dir, name);
  if (found == name) return found;
  std::string first;
  host::ListDirectory(dir, [&](const std::string& entry) {
    if (SameButForCase(entry, name) && (first.empty() || entry < first)) first = entry;
  });
  return first.empty() ? found : first;
}

// The name made whole before the disk is looked at, as DOS makes it: "."
// stays, ".." takes away the name before it (the name's own, else one of
// the start's, down to its floor); an empty `entry` is the directory itself.
struct WholeName {
  std::vector<std::string> directories;  // the name's own, in the host's text, to be found on the disk
  std::string entry;
};

WholeName MakeWhole(const std::vector<std::string_view>& parts, const std::string& last, Start& start) {
  WholeName whole;
  auto climb = [&] {
    if (!whole.directories.empty()) {
      whole.directories.pop_back();
    } else if (start.below.size() > start.floor) {
      start.below.pop_back();
    }
  };
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string part = DosComponent(parts[i]);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      climb();
    } else {
      whole.directories.push_back(host::HostName(part));
    }
  }
  if (last == "..") climb();
  if (last != "." && last != "..") whole.entry = host::HostName(last);
  return whole;
}

// Finds the name's directories and its entry on the disk, from the start's
// directory down.
ResolvedName FindOnDisk(const Start& start, const WholeName& whole) {
  ResolvedName r;
  std::string dir = Written(start.root, start.below);
  for (std::size_t i = 0; i < whole.directories.size(); ++i) {
    const std::string match = MatchEntry(dir, whole.directories[i]);
    if (match.empty() || !host::IsDirectory(host::JoinPath(dir, match))) {
      // Where the name would lie, for the words said of it.
      r.host_path = host::JoinPath(dir, match.empty() ? whole.directories[i] : match);
      for (std::size_t j = i + 1; j < whole.directories.size(); ++j)
        r.host_path = host::JoinPath(r.host_path, whole.directories[j]);
      if (!whole.entry.empty()) r.host_path = host::JoinPath(r.host_path, whole.entry);
      r.error = host::NoDirectory(!match.empty());
      return r;
    }
    dir = host::JoinPath(dir, match);
  }
  const std::string match = whole.entry.empty() ? std::string() : MatchEntry(dir, whole.entry);
  r.host_path = whole.entry.empty() ? dir : host::JoinPath(dir, match.empty() ? whole.entry : match);
  if (!match.empty()) {
    r.exists = true;
  } else if (host::IsDirectory(dir)) {
    r.exists = whole.entry.empty();
  } else {
    // The directory the name lies in is not there: the drive's own, or the
    // run's.
    r.error = host::NoDirectory(host::KindOf(dir) != FileKind::Missing);
  }
  return r;
}

}  // namespace

ResolvedName ResolveDosName(std::string_view name, const std::string& cwd,
                            const std::map<std::string, std::string>& env) {
  // DOS's names end at their first NUL; what follows it names nothing.
  const std::string_view n = name.substr(0, name.find('\0'));
  Start start = StartOf(n, cwd, env);
  if (start.error) {
    ResolvedName r;
    r.error = start.error;
    r.unmapped_drive = start.unmapped_drive;
    return r;
  }
  const std::vector<std::string_view> parts = Components(start.rest);
  const std::string last = DosComponent(parts.back());
  if (const Device device = DeviceNamed(last); device != Device::None) {
    ResolvedName r;
    r.device = device;
    r.exists = true;
    return r;
  }
  const WholeName whole = MakeWhole(parts, last, start);
  return FindOnDisk(start, whole);
}

}  // namespace platform
