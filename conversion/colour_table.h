// The colour table and index stream: every distinct pixel colour gets a
// position in a table of 256, in the order of first appearance, by exact
// byte-for-byte matching; every pixel gets the byte value position + 1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "conversion/colour_lookup.h"

namespace vorlent {

// Three bytes as they stand in the bitmap: blue, green, red.
struct PixelTriple {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;

    friend bool operator==(const PixelTriple& a, const PixelTriple& b) {
        return a.blue == b.blue && a.green == b.green && a.red == b.red;
    }
};

constexpr int kTablePositions = 256;
// Position 255 is never given to a colour: it stays black, because a reader
// of the frame file takes its blue and green bytes as the frame index, which
// must be 0.
constexpr int kLastStorablePosition = 254;

struct ColourTable {
    // Position 0 is pure green, every other position black until a colour is
    // stored there.
    std::array<PixelTriple, kTablePositions> positions{};
    // The highest position that takes part in the search. It grows with
    // every colour that is not found; it stops growing once it is past the
    // last storable position, since nothing more can be stored then.
    std::int32_t last = 1;
    // Finds the colours at positions 0 to min(last, 254) without a scan. It
    // is kept in step with the positions by AddPixel and AddPixels, the only
    // ones that change them; a table without a usable lookup (default-made
    // or moved from) gets one built from its positions on first use.
    ColourLookup lookup;
};

// One value per pixel: v (1 to 255) stands for table position v - 1, and 0
// for a colour that found no position.
class IndexStream {
public:
    IndexStream() = default;
    std::size_t Size() const { return size_; }
    std::uint8_t* Data() { return slots_.get(); }
    const std::uint8_t* Data() const { return slots_.get(); }
    std::uint8_t& operator[](std::size_t i) { return slots_[i]; }
    std::uint8_t operator[](std::size_t i) const { return slots_[i]; }

private:
    friend IndexStream CreateIndexStream(std::int64_t slots);
    struct FreeSlots {
        void operator()(std::uint8_t* p) const;
    };
    std::unique_ptr<std::uint8_t[], FreeSlots> slots_;
    std::size_t size_ = 0;
};

ColourTable CreateColourTable();

// `slots` zero bytes. A negative count raises ERangeError; a count that
// does not fit in memory raises EOutOfMemory.
IndexStream CreateIndexStream(std::int64_t slots);

// Looks `triple` up for pixel `i` (pixels are added in file order), stores
// it when it is new and there is room, and sets slot i to its value.
void AddPixel(ColourTable& table, IndexStream& stream, std::size_t i, PixelTriple triple);

// Adds `count` pixels whose triples stand one after another at `bytes`
// (blue, green, red each) as pixels first, first + 1, ...: exactly what
// calling AddPixel for each in turn does, only faster.
void AddPixels(ColourTable& table, IndexStream& stream, std::size_t first, const std::uint8_t* bytes,
               std::size_t count);

}  // namespace vorlent
