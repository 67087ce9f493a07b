#include "support/file_identity.h"

#include <sys/stat.h>

namespace testing_support {

std::uint64_t FileIdentity(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_ino) : 0;
}

}  // namespace testing_support
