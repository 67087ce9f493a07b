// The host's own words for an error, as a run keeps them for what it says
// of a failure (host::ErrorWords). Each host's tests implement it
// (tests/platform/posix, tests/platform/win32).
#pragma once

#include <string>

namespace testing_support {

// What the host says of a name whose directory is missing on the way;
// empty where it says nothing of its own.
std::string MissingDirectoryWords();

}  // namespace testing_support
