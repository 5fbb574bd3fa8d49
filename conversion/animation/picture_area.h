// A rectangle of a picture as a source of its own: the frames of a sprite
// sheet, all in one picture.
#pragma once

#include <cstdint>
#include <vector>

#include "conversion/core/pixel_rows.h"

namespace vorlent {

// Measured from the picture's top left corner.
struct PictureArea {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    friend bool operator==(const PictureArea& a, const PictureArea& b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }
    friend bool operator!=(const PictureArea& a, const PictureArea& b) { return !(a == b); }
};

// Whether `area` lies within a picture of `size`, and has pixels.
bool AreaFits(const PictureArea& area, const FrameSize& size);

// The rows of `area` of the picture `whole` hands out: the picture's rows
// are read from its start and those outside the area passed over, and the
// area's part of each row is handed out where it stands. The area must fit (AreaFits). The counts
// of transparent and partly transparent pixels are the whole rows' that
// were read.
class AreaRows : public PixelRows {
public:
    AreaRows(PixelRows& whole, const PictureArea& area);

    FrameSize Frame() const override;
    RowBlock NextRows(std::size_t most) override;
    std::uint64_t PartlyTransparentPixels() const override { return whole_.PartlyTransparentPixels(); }
    std::uint64_t TransparentPixels() const override { return whole_.TransparentPixels(); }
    std::vector<std::uint8_t> PlacesInOrder() const override { return whole_.PlacesInOrder(); }

private:
    PixelRows& whole_;
    PictureArea area_;
    // The area's rows in the file's order: first, and one past the last.
    std::size_t firstFileRow_ = 0;
    std::size_t endFileRow_ = 0;
    std::size_t nextFileRow_ = 0;
};

}  // namespace vorlent
