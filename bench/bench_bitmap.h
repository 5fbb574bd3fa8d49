// Builds the bitmaps the benchmark converts: uncompressed 24-bit files of a
// given size whose pixels are drawn at random from a given number of
// colours, so neither a run of equal pixels nor a predictable order of
// colours makes the colour lookup look faster than it is.
#pragma once

#include <cstdint>
#include <string>

namespace vorlent::bench {

struct BenchImage {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint32_t colours = 0;  // distinct colours, none of them green or black

    // "4096x4096/200colours"
    std::string Name() const;
    // Bytes of the whole file: header, pixels and row padding.
    std::uint64_t FileBytes() const;
};

// Writes `image` to `path` (which must not exist yet), a row at a time so the
// builder itself needs little memory.
void WriteBenchBitmap(const BenchImage& image, const std::string& path);

// Writes the bitmap from a child process, so that the memory the builder
// touches never counts towards the measuring process's peak. False when the
// child failed (it says why on standard error).
bool WriteBenchBitmapInChild(const BenchImage& image, const std::string& path);

}  // namespace vorlent::bench
