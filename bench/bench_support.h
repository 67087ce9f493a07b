// What the benchmarks share.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "platform/pc.h"

namespace bench {

// A run in dir with an empty environment.
inline platform::RunOptions In(const std::filesystem::path& dir) {
  platform::RunOptions options;
  options.directory = dir.string();
  options.environment = std::map<std::string, std::string>{};
  return options;
}

}  // namespace bench
