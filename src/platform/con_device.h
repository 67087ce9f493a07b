// The DOS console device "CON": characters written through DOS (standard
// output, a text file bound to "CON") reach the screen as the PC's console
// driver puts them there.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

struct PcState;

class ConDevice {
 public:
  // Writes bytes at the cursor: CR, LF, tab, backspace and bell act; other
  // characters are written with the cell's colours kept.
  void Write(PcState& s, const std::uint8_t* bytes, std::size_t count);

 private:
  void Put(PcState& s, std::uint8_t c);
};

}  // namespace platform
