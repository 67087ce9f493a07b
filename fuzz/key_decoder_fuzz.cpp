// Terminal bytes to keys: whatever arrives, the decoder ends every sequence,
// never holds more than one unfinished sequence and never yields a key
// outside the PC's codes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/console/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Both key tables: xterm's and a BBS terminal's (DoorWay, code page 437).
  for (platform::KeyTable table : {platform::KeyTable::kXterm, platform::KeyTable::kAnsiBbs}) {
    platform::KeyDecoder decoder(table);
    std::vector<platform::DecodedKey> keys;
    for (std::size_t i = 0; i < size; ++i) {
      // A byte 0xFF stands for the timeout between two bytes.
      if (data[i] == 0xFF) decoder.Timeout(keys);
      else decoder.Feed(data[i], keys);
    }
    decoder.Timeout(keys);
    if (decoder.Pending()) std::abort();
    for (const auto& k : keys)
      if (k.kind == platform::DecodedKey::Kind::Key && k.key.ascii == 0 && k.key.scan == 0) std::abort();
  }
  return 0;
}
