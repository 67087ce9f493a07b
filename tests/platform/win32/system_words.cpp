#include "support/system_words.h"

namespace testing_support {

// The resolver finds a missing directory itself, without an error of the
// system's.
std::string MissingDirectoryWords() { return {}; }

}  // namespace testing_support
