// Whether a host directory can be a run's current directory.
#pragma once

#include <string>

namespace platform {

// Empty when `path` is a directory the program can work in (it exists, is a
// directory and can be searched); otherwise why not, as the system says it
// ("No such file or directory", "Not a directory", "Permission denied").
std::string RunDirectoryProblem(const std::string& path);

}  // namespace platform
