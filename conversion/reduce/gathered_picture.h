// The first step of a colour reduction: the picture gathered whole in
// memory, since choosing its colours looks at every pixel before the first
// is mapped, and the exact conversion's rows handed out from it again when
// its colours fit the table after all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "conversion/core/colour_table.h"
#include "conversion/core/frame_size.h"
#include "conversion/core/pixel_rows.h"

namespace vorlent {

// A picture's rows gathered in memory as the sources hand them out: file
// order, three bytes a pixel, no padding.
class GatheredPicture {
public:
    // Reads every row of `rows`. A picture of more pixels than the
    // quantizing library takes raises EColourReduction before anything is
    // read or held.
    explicit GatheredPicture(PixelRows& rows);

    FrameSize Frame() const { return frame_; }
    const std::uint8_t* Row(std::size_t row) const { return triples_.data() + row * rowBytes_; }
    std::uint64_t PartlyTransparentPixels() const { return partlyTransparent_; }
    // Pixels whose alpha was 0, handed out as pure green.
    std::uint64_t TransparentPixels() const { return transparent_; }
    // Pure green pixels, transparent ones among them.
    std::uint64_t GreenPixels() const { return green_; }
    // Whether its colours besides pure green and black fit in `places`
    // places of the table, in which case it is converted exactly.
    bool FitsIn(int places) const;
    // Adds its colours to `table` (which may hold other pictures' colours
    // already); whether all the colours added so far fit in `places`
    // places besides pure green and black.
    bool AddColoursTo(ColourTable& table, int places) const;
    // The source's own places (PixelRows::PlacesInOrder).
    const std::vector<std::uint8_t>& PlacesInOrder() const { return placesInOrder_; }

private:
    FrameSize frame_;
    std::size_t rowBytes_ = 0;
    std::vector<std::uint8_t> triples_;
    std::uint64_t partlyTransparent_ = 0;
    std::uint64_t transparent_ = 0;
    std::uint64_t green_ = 0;
    std::vector<std::uint8_t> placesInOrder_;
};

// The gathered picture as rows again, for the exact conversion.
class GatheredRows : public PixelRows {
public:
    explicit GatheredRows(const GatheredPicture& picture) : picture_(picture) {}
    FrameSize Frame() const override { return picture_.Frame(); }
    RowBlock NextRows(std::size_t most) override;
    std::uint64_t PartlyTransparentPixels() const override { return picture_.PartlyTransparentPixels(); }
    std::uint64_t TransparentPixels() const override { return picture_.TransparentPixels(); }
    std::vector<std::uint8_t> PlacesInOrder() const override { return picture_.PlacesInOrder(); }

private:
    const GatheredPicture& picture_;
    std::size_t next_ = 0;
};

}  // namespace vorlent
