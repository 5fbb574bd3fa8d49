/*
 * Copies a picture's rows into one packed buffer, counting pure green pixels on the way, and then
 * answers questions from that copy. The fit test runs the stored rows through a colour table, and
 * GatheredRows hands the same rows out again without copying them, so the picture must outlive
 * both it and its blocks.
 */
#include "conversion/reduce/gathered_picture.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "conversion/core/colour_table.h"
#include "conversion/core/image_errors.h"

namespace vorlent {

namespace {

// The most pixels libimagequant takes: it refuses an image whose RGBA
// bytes pass INT_MAX.
constexpr std::uint64_t kMostPixels = INT_MAX / 4;

}  // namespace

GatheredPicture::GatheredPicture(PixelRows& rows) : frame_(rows.Frame()) {
    // Widened before multiplying: in 32 bits, 60,000 by 75,000 would wrap to 205,032,704 and pass
    // the check below.
    const std::uint64_t pixels = std::uint64_t{frame_.width} * frame_.height;
    if (pixels > kMostPixels) throw EColourReduction(ReductionProblem::kTooLarge, 0);
    // Below INT_MAX / 4 pixels, their triples stay below 2^31 bytes: a
    // 32-bit size_t holds every size here.
    rowBytes_ = std::size_t{frame_.width} * 3;
    triples_.resize(static_cast<std::size_t>(pixels) * 3);
    for (std::size_t row = 0; row < frame_.height;) {
        const RowBlock block = rows.NextRows(frame_.height - row);
        for (std::size_t r = 0; r < block.rows; ++r) {
            std::uint8_t* to = triples_.data() + (row + r) * rowBytes_;
            // Rows lie `stride` bytes apart in the block but `rowBytes_` apart here, which drops
            // any padding.
            std::memcpy(to, block.triples + r * block.stride, rowBytes_);
            for (std::size_t at = 0; at < rowBytes_; at += 3) {
                if (IsPureGreen(to + at)) ++green_;
            }
        }
        row += block.rows;
    }
    partlyTransparent_ = rows.PartlyTransparentPixels();
    transparent_ = rows.TransparentPixels();
    placesInOrder_ = rows.PlacesInOrder();
}

bool GatheredPicture::FitsIn(int places) const {
    ColourTable table = CreateColourTable();
    return AddColoursTo(table, places);
}

bool GatheredPicture::AddColoursTo(ColourTable& table, int places) const {
    const std::size_t width = frame_.width;
    // Nothing to add, so the answer covers the colours already in the table: a SearchBound() of 11
    // means places 2 to 11, ten colours.
    if (width == 0 || frame_.height == 0) return !table.IsFull() && table.SearchBound() - 1 <= places;
    IndexStream scratch = CreateIndexStream(std::int64_t(width));
    for (std::size_t row = 0; row < frame_.height; ++row) {
        scratch.Place(row * width, width);
        AddPixels(table, scratch, row * width, Row(row), width);
        // Leaves the remaining rows unadded, so after false the table may hold only part of the
        // picture's colours.
        if (table.IsFull()) return false;
    }
    // Places 2 to SearchBound() hold the colours added.
    return table.SearchBound() - 1 <= places;
}

RowBlock GatheredRows::NextRows(std::size_t most) {
    const FrameSize frame = picture_.Frame();
    // After the last row this gives a block of zero rows; `next_` never goes back.
    RowBlock block{picture_.Row(next_), std::size_t{frame.width} * 3, std::min(most, frame.height - next_)};
    next_ += block.rows;
    return block;
}

}  // namespace vorlent
