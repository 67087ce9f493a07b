// DOS names of any bytes through the resolver, against a small tree: entries
// whose case differs from the names, two entries equal but for case, links,
// drive X: mapped to a directory of its own (VARNEK_DRIVE_X), Z: to one given
// with a trailing separator, Y: set empty. The name, which ends at its first
// NUL, resolves to a host path with no NUL in it, the same as the name's
// components but for case (the name's own case wherever that entry exists)
// once each has lost its trailing blanks and dots and the blanks before its
// extension's dot, with ".." taking away the component before it and never
// climbing above a drive's directory; a drive that is not mapped is not
// found (3); an entry said to exist does, and one said not to has no entry
// equal to it but for case.
#include <sys/stat.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "platform/dos/names.h"
#include "scratch_directory.h"

namespace {

namespace fs = std::filesystem;
using fuzzing::Check;
using Components = std::vector<std::string>;

constexpr std::size_t kMaxName = 256;
constexpr std::uint16_t kPathNotFound = 3;

struct Tree {
  std::string run;      // the run's directory
  std::string drive_x;  // VARNEK_DRIVE_X
  std::string drive_z;  // VARNEK_DRIVE_Z, with a trailing separator
  std::map<std::string, std::string> env;
};

const Tree& TheTree() {
  static const Tree tree = [] {
    const fuzzing::ScratchDirectory& dir = fuzzing::Scratch();
    dir.Write("run/RECORDS.DAT", "records");
    dir.Write("run/Board/Users", "users");
    dir.Write("run/Board/Sub/Form1.Txt", "form");
    dir.Write("run/Mixed.Txt", "mixed");
    dir.Write("run/MIXED.TXT", "upper");
    dir.Write("drive_x/Data/File.Dat", "data");
    dir.Write("other/Note.Txt", "note");
    fs::create_directory_symlink("Board", dir / "run/Link");
    fs::create_symlink("RECORDS.DAT", dir / "run/FileLink");
    fs::create_symlink("Missing", dir / "run/Dangling");
    fs::create_directory_symlink("../run", dir / "drive_x/Up");
    Tree t;
    t.run = (dir / "run").string();
    t.drive_x = (dir / "drive_x").string();
    t.drive_z = (dir / "other").string() + "/";
    t.env = {{"VARNEK_DRIVE_X", t.drive_x}, {"VARNEK_DRIVE_Y", ""}, {"VARNEK_DRIVE_Z", t.drive_z}};
    return t;
  }();
  return tree;
}

Components Split(std::string_view path, std::string_view separators) {
  Components parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of(separators, start);
    if (end == std::string_view::npos) end = path.size();
    parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// A DOS name's component as DOS takes it: without the trailing blanks of its
// name and of its extension, nor a dot that ends it; "." and ".." as they are.
std::string DosComponent(std::string part) {
  if (part == "." || part == "..") return part;
  while (!part.empty() && (part.back() == ' ' || part.back() == '.')) part.pop_back();
  const std::size_t dot = part.rfind('.');
  if (dot == std::string::npos) return part;
  std::size_t name_end = dot;
  while (name_end > 0 && part[name_end - 1] == ' ') --name_end;
  return part.erase(name_end, dot - name_end);
}

// A host path with "." and ".." taken as words: the components it names.
Components Lexical(std::string_view path) {
  Components out;
  for (std::string& part : Split(path, "/")) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!out.empty()) out.pop_back();
    } else {
      out.push_back(std::move(part));
    }
  }
  return out;
}

std::string Joined(const Components& parts, std::size_t count) {
  std::string path;
  for (std::size_t i = 0; i < count; ++i) path += "/" + parts[i];
  return path.empty() ? "/" : path;
}

bool SameButForCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool EntryExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// What the name must resolve to, component by component below the host's
// root, and how many of them are the base (a drive's directory is a floor
// that ".." stops at). Nothing when the name's drive is not mapped.
struct Model {
  Components path;
  std::size_t floor = 0;
  std::string last;  // the name's last component
};

std::optional<Model> Expect(std::string_view name, const Tree& tree) {
  Model m;
  std::string_view rest = name;
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) {
    const std::string var = std::string("VARNEK_DRIVE_") + static_cast<char>(std::toupper(name[0]));
    const auto it = tree.env.find(var);
    if (it == tree.env.end() || it->second.empty()) return std::nullopt;
    m.path = Lexical(it->second);
    m.floor = m.path.size();
    rest = name.substr(2);
  } else {
    m.path = Lexical(tree.run);
  }
  Components parts = Split(rest, "\\/");
  for (std::string& part : parts) part = DosComponent(std::move(part));
  m.last = parts.back();
  for (const std::string& part : parts) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (m.path.size() > m.floor) m.path.pop_back();
    } else {
      m.path.push_back(part);
    }
  }
  return m;
}

// True when every step of the name stays inside the scratch directory: the
// resolver then looks at no directory outside it.
bool StaysInside(std::string_view name, const Tree& tree) {
  const std::size_t scratch_depth = Lexical(fuzzing::Scratch().path().string()).size();
  std::size_t depth = Lexical(tree.run).size();
  for (const std::string& raw : Split(name, "\\/")) {
    const std::string part = DosComponent(raw);
    if (part == "..") {
      if (--depth < scratch_depth) return false;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxName) return -1;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The name DOS sees ends at the first NUL.
  const std::string_view name = bytes.substr(0, bytes.find('\0'));
  const Tree& tree = TheTree();
  const bool drive = name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]));
  // A name from the host's root, or one that climbs out of the scratch
  // directory, would have the resolver list the machine's own directories:
  // the harness keeps to its tree.
  const bool from_root = !name.empty() && (name[0] == '\\' || name[0] == '/');
  if (!drive && (from_root || !StaysInside(name, tree))) return -1;

  const platform::ResolvedName r = platform::ResolveDosName(bytes, tree.run, tree.env);
  const std::optional<Model> model = Expect(name, tree);
  if (!model) {
    Check(r.error == kPathNotFound, "a drive that is not mapped was found");
    return 0;
  }
  Check(r.error == 0 || r.error == kPathNotFound, "an error other than path not found");
  if (r.error != 0 || r.device != platform::Device::None) return 0;

  Check(r.host_path.find('\0') == std::string::npos, "the host path holds a NUL");
  const Components host = Lexical(r.host_path);
  Check(host.size() == model->path.size(), "the host path has other components than the name");
  for (std::size_t i = 0; i < host.size(); ++i) {
    Check(SameButForCase(host[i], model->path[i]), "a component of the host path is not the name's");
    // The name's own case wherever an entry of that case exists.
    if (i >= model->floor && host[i] != model->path[i])
      Check(!EntryExists(Joined(host, i) + "/" + model->path[i]), "an exact match was passed over");
  }
  for (std::size_t i = 0; i < model->floor; ++i)
    Check(host[i] == model->path[i], "the host path left the drive's directory");

  const bool names_entry = !model->last.empty() && model->last != "." && model->last != "..";
  if (r.exists) Check(EntryExists(r.host_path), "an entry said to exist does not");
  if (!r.exists && names_entry) {
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(Joined(host, host.size() - 1), ec))
      Check(!SameButForCase(e.path().filename().string(), model->last), "an entry said to be missing exists");
  }
  return 0;
}
