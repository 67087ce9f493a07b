// RETRY_COUNT as the DOS layer reads it: never 0, and for plain small
// decimal numbers the number itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fileshare/dos_layer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::int16_t count = fileshare::ParseRetryCount(text);
  if (count == 0) std::abort();
  if (!text.empty() && text.size() <= 4 && text.find_first_not_of("0123456789") == std::string_view::npos) {
    int value = 0;
    for (char c : text) value = value * 10 + (c - '0');
    if (value != 0 && count != value) std::abort();
  }
  return 0;
}
