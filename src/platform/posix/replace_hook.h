// Places in the replacement for the POSIX host's own tests, never set by the
// program: each is called, when set, at its moment, so that a test can look
// or act there as another program might.
#pragma once

#include <string>

namespace platform::host {

// A copy staged beside a target on another filesystem is complete and on the
// disk, and not yet given a name; `directory` is where it is staged.
extern void (*staged_for_tests)(const std::string& directory);
// Just before the incoming file's name and the target's are exchanged, with
// the two host paths (another program could rename a file onto the target's
// name in that moment).
extern void (*before_exchange_for_tests)(const std::string& incoming, const std::string& target);

}  // namespace platform::host
