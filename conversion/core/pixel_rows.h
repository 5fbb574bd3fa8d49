// Every source the conversion reads, whatever its format, as one shape: rows
// of pixels in the order the file stores them, each pixel three bytes (blue,
// green, red) with the alpha already decided (alpha_rule.h). The one loop of
// the conversion (pixel_conversion.h) takes rows from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "conversion/core/alpha_rule.h"
#include "conversion/core/frame_size.h"

namespace vorlent {

// A run of consecutive rows: `rows` rows of frame-width triples, one after
// another `stride` bytes apart (a 24-bit bitmap's rows keep their padding).
struct RowBlock {
    const std::uint8_t* triples = nullptr;
    std::size_t stride = 0;
    std::size_t rows = 0;
};

// The bytes of rows that are handled as one block: what a reader hands on
// at a time, and at least what the frame file is written in. Large enough
// that reads and writes are few, small enough that the rows stay in the
// processor's cache.
constexpr std::size_t kRowBlockBytes = 256 * 1024;

// How many rows of `rowBytes` bytes (at least 1) make a block: as many as
// fit, and at least one.
constexpr std::size_t RowsPerBlock(std::size_t rowBytes) {
    return rowBytes >= kRowBlockBytes ? 1 : kRowBlockBytes / rowBytes;
}

// A run of consecutive rows of palette entry numbers, a byte a pixel,
// `stride` bytes from one row to the next (PixelRows::NextEntryRows).
struct EntryBlock {
    const std::uint8_t* entries = nullptr;
    std::size_t stride = 0;
    std::size_t rows = 0;
};

class PixelRows {
public:
    virtual ~PixelRows() = default;

    // Width, height and row order, known once the source's header is read.
    virtual FrameSize Frame() const = 0;
    // The next rows, at least one and at most `most` (which is at least one
    // and no more than the rows left). The bytes stay valid until the next
    // call. A source that ends early or holds broken data raises here.
    virtual RowBlock NextRows(std::size_t most) = 0;
    // Pixels whose alpha was neither 0 nor full, among the rows handed out.
    virtual std::uint64_t PartlyTransparentPixels() const { return 0; }
    // Pixels whose alpha made them transparent (handed out as pure green),
    // among the rows handed out: every other pure green pixel is opaque pure
    // green, the source's own or blended to it (alpha_rule.h).
    virtual std::uint64_t TransparentPixels() const { return 0; }
    // Where the source's own palette is laid out as the colour table is
    // (the transparent pure green first, black next: a picture taken from a
    // sprite), its colours from the pure green on, three bytes each (blue,
    // green, red), black ones at its end left off; otherwise empty. A
    // conversion that starts its table from them gives every colour back
    // the place it had in the sprite.
    virtual std::vector<std::uint8_t> PlacesInOrder() const { return {}; }

    // A source whose every pixel is an entry of one palette (a paletted
    // bitmap) can hand out the entries' numbers instead of their triples,
    // so that a conversion looks each entry's colour up once rather than
    // each pixel's. Such a source gives its palette here, three bytes an
    // entry (blue, green, red), at most 256 entries; any other source gives
    // nothing and must not be asked for entry rows.
    virtual std::vector<std::uint8_t> EntryColours() const { return {}; }
    // The next rows as entry numbers, every one of them within the palette,
    // on the terms of NextRows. A source is read either this way or by
    // NextRows, not both.
    virtual EntryBlock NextEntryRows(std::size_t /*most*/) {
        throw std::logic_error("entry rows asked of a source without a palette");
    }

protected:
    PixelRows() = default;
    PixelRows(const PixelRows&) = default;
    PixelRows& operator=(const PixelRows&) = default;
};

// The plain rule (alpha_rule.h), for sources whose pixels are either
// transparent or opaque: alpha 0 becomes pure green, the table's first
// colour; any other alpha keeps its colour. Returns 1 for a pixel whose
// alpha is neither 0 nor full, as StoreDecided does.
inline std::uint32_t StoreTriple(std::uint8_t* triple, std::uint8_t blue, std::uint8_t green, std::uint8_t red,
                                 std::uint8_t alpha) {
    return StoreDecided(triple, blue, green, red, alpha, AlphaRule{});
}

}  // namespace vorlent
