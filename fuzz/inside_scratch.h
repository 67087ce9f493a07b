// Keeping the names a harness's input gives inside its scratch directory. A
// DOS name with a leading separator is the host's root, and ".." climbs out
// of the run's directory: with either, a name could reach a file outside,
// which a harness must never touch (an existence test opens for reading and
// writing). Inputs that could give such a name are left out; the resolver's
// handling of both has a harness of its own (dos_names).
#pragma once

#include <cstddef>
#include <string_view>

namespace fuzzing {

inline bool IsSeparator(std::string_view bytes, std::size_t at) {
  return at < bytes.size() && (bytes[at] == '\\' || bytes[at] == '/');
}

// True when a line of this text, read as a name, could name a file outside:
// ".." anywhere, or a separator that starts a line.
inline bool LinesMayLeaveScratch(std::string_view bytes) {
  if (bytes.find("..") != std::string_view::npos || IsSeparator(bytes, 0)) return true;
  for (std::size_t at = 0; at < bytes.size(); ++at)
    if ((bytes[at] == '\r' || bytes[at] == '\n') && IsSeparator(bytes, at + 1)) return true;
  return false;
}

}  // namespace fuzzing
