// A screen image of any bytes, drawn at any offset: the decoder reads
// nothing past the length it is given (the image lies in a buffer of exactly
// that size, under AddressSanitizer), writes only inside the 64 KiB segment,
// and leaves the console's colours as its first effect set them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/runtime/pc.h"
#include "platform/scripted/scripted_host.h"
#include "screen/screen_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint16_t offset = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
  const std::uint8_t attr = data[2];
  const std::size_t length = std::min<std::size_t>(size - 3, 0xFFFF);
  std::unique_ptr<std::uint8_t[]> image(new std::uint8_t[length == 0 ? 1 : length]);
  if (length != 0) std::memcpy(image.get(), data + 3, length);

  platform::ScriptedHost host;
  platform::Pc pc(host, platform::RunOptions{});
  pc.Run([&](platform::Pc& p) {
    p.SetTextAttr(attr);
    varnek::DrawScreenImage(p, image.get(), p.VideoMemory(), offset, static_cast<std::uint16_t>(length));
    if (p.TextAttr() != (attr & 0x8F)) std::abort();
    if (p.WhereX() != 1 || p.WhereY() != 1) std::abort();
  });
  return 0;
}
