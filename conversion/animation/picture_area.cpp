/*
 * Hands out a rectangle of a picture as a source of rows, passing over the rows before it and
 * moving the pointer to its left edge; the stride stays the whole picture's, so no pixels are
 * copied.
 */
#include "conversion/animation/picture_area.h"

#include <algorithm>

namespace vorlent {

bool AreaFits(const PictureArea& area, const FrameSize& size) {
    // In 32 bits, x 4294967295 plus width 1 would wrap to 0 and seem to fit.
    return area.width > 0 && area.height > 0 && std::uint64_t{area.x} + area.width <= size.width &&
           std::uint64_t{area.y} + area.height <= size.height;
}

AreaRows::AreaRows(PixelRows& whole, const PictureArea& area) : whole_(whole), area_(area) {
    const FrameSize size = whole.Frame();
    // A bottom-up picture stores its lowest row first.
    firstFileRow_ = size.rowsBottomUp ? size.height - area.y - area.height : area.y;
    // Bottom up, with picture height 100, y 10 and area height 20, the file rows are 70 to 89.
    endFileRow_ = firstFileRow_ + area.height;
}

FrameSize AreaRows::Frame() const {
    return FrameSize{static_cast<std::uint16_t>(area_.width), static_cast<std::uint16_t>(area_.height),
                     whole_.Frame().rowsBottomUp};
}

RowBlock AreaRows::NextRows(std::size_t most) {
    while (nextFileRow_ < firstFileRow_) {
        nextFileRow_ += whole_.NextRows(firstFileRow_ - nextFileRow_).rows;
    }
    const RowBlock block = whole_.NextRows(std::min(most, endFileRow_ - nextFileRow_));
    nextFileRow_ += block.rows;
    // The area's part of each row, in the picture's own rows.
    return RowBlock{block.triples + std::size_t{area_.x} * 3, block.stride, block.rows};
}

}  // namespace vorlent
