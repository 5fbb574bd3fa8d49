// Both file formats store their numbers little-endian, whatever the
// machine: these read and write them byte by byte.
#pragma once

#include <cstdint>

namespace vorlent {

inline std::uint32_t Get16(const std::uint8_t* at) {
    return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8;
}

inline std::uint32_t Get32(const std::uint8_t* at) {
    return Get16(at) | Get16(at + 2) << 16;
}

// A signed field: the top bit set is a negative value.
inline std::int32_t GetSigned32(const std::uint8_t* at) {
    const std::uint32_t raw = Get32(at);
    return raw <= 0x7FFFFFFFu ? static_cast<std::int32_t>(raw)
                              : static_cast<std::int32_t>(static_cast<std::int64_t>(raw) - 0x100000000);
}

inline void Put16(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void Put32(std::uint8_t* at, std::uint32_t value) {
    Put16(at, value);
    Put16(at + 2, value >> 16);
}

}  // namespace vorlent
