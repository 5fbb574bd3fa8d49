// The colour table and index stream: every distinct pixel colour gets a
// place in a table of 256, in the order of first appearance, by exact
// byte-for-byte matching; every pixel gets the palette index place + 1.
//
// Words, as the conversion's comments use them:
//   place          one of the colour table's 256 entries, 0 to 255.
//   palette index  the byte a pixel of a sprite file carries, naming an
//                  entry of the file's palette. In the files this program
//                  writes, the palette starts one entry before the table
//                  (frame_file.h), so palette index v is place v - 1;
//                  index 0 stands for no place and is never written.
//   slot           an index stream's byte for one pixel: it holds that
//                  pixel's palette index.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "conversion/core/colour_lookup.h"
#include "conversion/core/pure_green.h"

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

constexpr PixelTriple kPureGreen{kPureGreenBlue, kPureGreenGreen, kPureGreenRed};

constexpr int kTablePositions = 256;
// Place 255 is never given to a colour: it stays black, because a reader
// of the frame file takes its blue and green bytes as the frame index, which
// must be 0.
constexpr int kLastStorablePosition = 254;

// Colours that found no place because the table was full, and the
// pixels they cover: they are written as the first place (pure green),
// which the user is told about.
struct UnplacedColours {
    std::uint32_t colours = 0;
    std::uint64_t pixels = 0;
};

class IndexStream;

// The places, the bound of the search, the lookup that finds a colour
// among the searched places and the count of unplaced colours must all
// agree: they are changed only together, by adding pixels.
class ColourTable {
public:
    // Place 0 pure green, every other place black, places 0 and 1
    // searched: the table every conversion starts from.
    ColourTable();
    // A table whose places 0, 1, ... hold `colours` (1 to 255 of them,
    // since place 255 is never given a colour), all searched, and every
    // further place black. Raises std::invalid_argument for another
    // count. Tables made by hand (for tests) and reduced tables come from
    // here.
    static ColourTable WithPositions(const std::vector<PixelTriple>& colours);

    ColourTable(const ColourTable&) = default;
    ColourTable& operator=(const ColourTable&) = default;
    // The table moved from is left as a new one.
    ColourTable(ColourTable&& other) noexcept;
    ColourTable& operator=(ColourTable&& other) noexcept;

    // Looks `triple` up for pixel `i` (pixels are added in file order),
    // stores it when it is new and there is room, and sets pixel i's slot to
    // its palette index. The stream must hold pixel i.
    void AddPixel(IndexStream& stream, std::size_t i, PixelTriple triple);
    // Adds `count` pixels whose triples stand one after another at `bytes`
    // (blue, green, red each) as pixels first, first + 1, ...: exactly what
    // calling AddPixel for each in turn does, only faster. The stream must
    // hold all of them.
    void AddPixels(IndexStream& stream, std::size_t first, const std::uint8_t* bytes, std::size_t count);

    const std::array<PixelTriple, kTablePositions>& Positions() const { return positions_; }
    // The highest place that takes part in the search. It grows with
    // every colour that is not found; it stops growing once it is past the
    // last storable place, since nothing more can be stored then.
    std::int32_t SearchBound() const { return last_; }
    bool IsFull() const { return last_ > kLastStorablePosition; }
    UnplacedColours Unplaced() const { return unplaced_; }

private:
    void LeaveNew() noexcept;
    void RebuildLookup();
    std::uint8_t StoreNewColour(std::uint32_t key, PixelTriple colour);
    void NoteUnplaced(std::uint32_t key);
    void NoteUnplacedIn(const std::uint8_t* bytes, const std::uint8_t* slots, std::size_t count);

    std::array<PixelTriple, kTablePositions> positions_{};
    std::int32_t last_ = 1;
    // Finds the colours at places 0 to min(last_, 254) without a scan.
    // Only a table moved from has none; it gets one built from its
    // places on first use.
    ColourLookup lookup_;
    UnplacedColours unplaced_;
    // One bit per 24-bit colour (2 MiB), made only for an image whose
    // colours overflow the table.
    std::vector<std::uint64_t> unplacedSeen_;
};

// One palette index per pixel: v (1 to 255) stands for place v - 1, and 0
// for a colour that found no place. A stream holds the indices of a run of
// consecutive pixels, not of the whole image: an index never changes once
// given, so the conversion hands each block of rows on as soon as it is
// complete and places the stream on the next, and its memory does not grow
// with the image.
class IndexStream {
public:
    IndexStream() = default;
    // The number of the pixel in slot 0.
    std::size_t FirstPixel() const { return first_; }
    std::size_t Size() const { return size_; }
    // The most slots the stream can hold: the count it was created with.
    std::size_t Capacity() const { return capacity_; }
    std::uint8_t* Data() { return slots_.get(); }
    const std::uint8_t* Data() const { return slots_.get(); }
    std::uint8_t& operator[](std::size_t slot) { return slots_[slot]; }
    std::uint8_t operator[](std::size_t slot) const { return slots_[slot]; }

    // Makes the stream hold pixels `firstPixel` to firstPixel + slots - 1.
    // The slots keep the bytes they held: each pixel added sets its own.
    // Raises std::length_error for more slots than the capacity.
    void Place(std::size_t firstPixel, std::size_t slots);

private:
    friend IndexStream CreateIndexStream(std::int64_t slots);
    struct FreeSlots {
        void operator()(std::uint8_t* p) const;
    };
    std::unique_ptr<std::uint8_t[], FreeSlots> slots_;
    std::size_t first_ = 0;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// The table every conversion starts from, as ColourTable() makes it.
ColourTable CreateColourTable();

// `slots` zero bytes, holding pixels 0 to slots - 1. A negative count raises
// ERangeError; a count that does not fit in memory raises EOutOfMemory.
IndexStream CreateIndexStream(std::int64_t slots);

// The table's own operations, spelled as the conversion calls them.
inline void AddPixel(ColourTable& table, IndexStream& stream, std::size_t i, PixelTriple triple) {
    table.AddPixel(stream, i, triple);
}

inline void AddPixels(ColourTable& table, IndexStream& stream, std::size_t first, const std::uint8_t* bytes,
                      std::size_t count) {
    table.AddPixels(stream, first, bytes, count);
}

}  // namespace vorlent
