#include "support/system_words.h"

#include <cerrno>
#include <cstring>

namespace testing_support {

std::string MissingDirectoryWords() { return std::strerror(ENOENT); }

}  // namespace testing_support
