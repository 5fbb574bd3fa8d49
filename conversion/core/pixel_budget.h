// How much a file may make: a few bytes can stand for a great many pixels
// (run-length data that fills 65535 x 65535 from its end mark alone, the
// frames of a sprite that all show one block of data), and a converter that
// took them at their word would work for hours and fill the disk. Every
// reader whose pixels can outnumber its file's bytes holds them to this.
#pragma once

#include <cstdint>

namespace vorlent {

// Any file may make this many pixels: a frame of 4096 x 4096.
constexpr std::uint64_t kPixelsAlwaysAllowed = std::uint64_t{1} << 24;
// Beyond that, this many for each byte of the file: more than the densest
// run-length coding of a real picture gives (a bitmap's runs give at most
// 255 pixels for 2 bytes, a sprite's 256 for 2), so only a file made to be
// a bomb is refused.
constexpr std::uint64_t kPixelsPerFileByte = 256;

// Whether `pixels` made from a file of `fileBytes` bytes are within bounds.
// Pixels and bytes both below 2^56: no overflow.
inline bool WithinPixelBudget(std::uint64_t pixels, std::uint64_t fileBytes) {
    return pixels <= kPixelsAlwaysAllowed || (pixels + kPixelsPerFileByte - 1) / kPixelsPerFileByte <= fileBytes;
}

}  // namespace vorlent
