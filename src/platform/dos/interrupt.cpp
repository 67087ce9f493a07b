// The interrupt 21h entry: the registers of each DOS function decoded to the
// DOS calls of dos.cpp, and their results and errors put back.
#include "platform/dos/dos.h"

namespace platform::dos {

void Interrupt(DosState& s, Registers& r, void* address) {
  std::uint16_t error = 0;
  auto name = [&] { return std::string_view(address ? static_cast<const char*>(address) : ""); };
  switch (r.ah()) {
    case 0x30:
      r.set_al(s.version_major);
      r.set_ah(s.version_minor);
      break;
    case 0x3C: {
      std::uint16_t h = 0;
      error = Create(s, name(), h);
      if (!error) r.ax = h;
      break;
    }
    case 0x3D: {
      std::uint16_t h = 0;
      error = Open(s, name(), r.al(), h);
      if (!error) r.ax = h;
      break;
    }
    case 0x3E:
      error = Close(s, r.bx);
      break;
    case 0x3F: {
      std::uint16_t got = 0;
      error = Read(s, r.bx, address, r.cx, got);
      if (!error) r.ax = got;
      break;
    }
    case 0x40: {
      std::uint16_t written = 0;
      error = Write(s, r.bx, address, r.cx, written);
      if (!error) r.ax = written;
      break;
    }
    case 0x41:
      error = Delete(s, name());
      break;
    case 0x42: {
      std::int64_t pos = 0;
      auto offset = static_cast<std::int32_t>((static_cast<std::uint32_t>(r.cx) << 16) | r.dx);
      OpenHandle* h = Lookup(s, r.bx);
      const std::int64_t before = h ? h->position : 0;
      error = Seek(s, r.bx, offset, r.al(), pos);
      // A position past what DX:AX can carry is refused and the pointer left
      // where it was: it is never reported cut down.
      if (!error && pos > 0xFFFFFFFFLL) {
        h->position = before;
        error = doserr::kInvalidFunction;
      }
      if (!error) {
        r.ax = static_cast<std::uint16_t>(pos & 0xFFFF);
        r.dx = static_cast<std::uint16_t>(pos >> 16);
      }
      break;
    }
    case 0x5C: {
      auto offset = (static_cast<std::int64_t>(r.cx) << 16) | r.dx;
      auto length = (static_cast<std::int64_t>(r.si) << 16) | r.di;
      if (r.al() > 1) error = doserr::kInvalidFunction;
      else error = Lock(s, r.bx, offset, length, r.al() == 0);
      break;
    }
    case 0x4E:
      error = FindFirst(s, name(), static_cast<std::uint8_t>(r.cx));
      if (!error) r.ax = 0;
      break;
    case 0x68:
      error = Commit(s, r.bx);
      break;
    default:
      error = doserr::kInvalidFunction;
      break;
  }
  r.set_carry(error != 0);
  if (error) r.ax = error;
}

}  // namespace platform::dos
