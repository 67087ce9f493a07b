// DOS on the host: the handle table and the file functions, shared by the
// interrupt call (21h) and the run-time's own file services.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/state.h"

namespace platform::dos {

// Each returns 0 or a DOS error code.
std::uint16_t Open(PcState& s, std::string_view name, std::uint8_t mode, std::uint16_t& handle);
std::uint16_t Create(PcState& s, std::string_view name, std::uint16_t& handle);
std::uint16_t Close(PcState& s, std::uint16_t handle);
std::uint16_t Read(PcState& s, std::uint16_t handle, void* buffer, std::uint16_t count, std::uint16_t& got);
std::uint16_t Write(PcState& s, std::uint16_t handle, const void* buffer, std::uint16_t count,
                    std::uint16_t& written);
std::uint16_t Seek(PcState& s, std::uint16_t handle, std::int32_t offset, std::uint8_t method,
                   std::uint32_t& position);
std::uint16_t Commit(PcState& s, std::uint16_t handle);
std::uint16_t Length(PcState& s, std::uint16_t handle, std::uint32_t& length);
std::uint16_t Delete(PcState& s, std::string_view name);
std::uint16_t Rename(PcState& s, std::string_view from, std::string_view to);
std::uint16_t Replace(PcState& s, std::string_view source, std::string_view target);
std::uint16_t FindFirst(PcState& s, std::string_view pattern, std::uint8_t attributes);
bool IsDevice(PcState& s, std::uint16_t handle);
void CloseAll(PcState& s);

// The interrupt 21h entry.
void Interrupt(PcState& s, Registers& r, void* address);

}  // namespace platform::dos
