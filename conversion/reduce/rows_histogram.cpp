#include "conversion/reduce/rows_histogram.h"

#include <algorithm>

#include "conversion/core/pure_green.h"
#include "platform/exceptions.h"

namespace vorlent {

namespace {

// Pixels of one image of the library: few enough that the library's
// copies of it (its colours as floats, its maps of edges and noise, some
// 20 bytes a pixel) stay a few MiB, enough rows that those maps see a
// pixel's neighbours above and below it (the library draws none for an
// image of fewer than 4 rows).
constexpr std::size_t kPixelsPerImage = std::size_t{1} << 18;
constexpr std::size_t kFewestRowsPerImage = 4;

// libimagequant 2.17 bounds its histogram at some 2.4 million colours (at
// its default speed; 2,359,297 fit, 2,621,441 do not), and when a later
// image takes it past that bound it starts the histogram again from that
// image alone: the colours of every row before it would be lost. Exact
// colours up to this count, and at most 2^18 coarser ones after, keep the
// histogram well below the bound, and its memory a few tens of MiB,
// whatever the size of the picture.
constexpr std::uint32_t kMostExactColours = std::uint32_t{1} << 20;

std::uint8_t Coarse(std::uint8_t level) {
    // The top six bits, repeated below, so that 0 and 255 stay themselves.
    return static_cast<std::uint8_t>((level & 0xFC) | level >> 6);
}

}  // namespace

RowsHistogram::RowsHistogram(const ReductionOptions& options, std::size_t width)
    : options_(options),
      width_(width),
      // The width is at most 65535: a few hundred thousand pixels, far
      // below what a 32-bit size_t holds.
      rowsPerImage_(std::max(kFewestRowsPerImage, kPixelsPerImage / width)),
      attr_(CreateLibraryAttr()),
      held_(rowsPerImage_ * width),
      seen_(std::size_t{1} << 21) {
    histogram_.reset(liq_histogram_create(attr_.get()));
    if (!histogram_) throw EOutOfMemory();
    // Black is a fixed place of the table, so the library counts it as chosen.
    CheckLibrary(liq_histogram_add_fixed_color(histogram_.get(), liq_color{0, 0, 0, 255}, 0));
}

liq_color RowsHistogram::LibraryColour(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
    if (exactColours_ < kMostExactColours) {
        const std::uint32_t key = std::uint32_t{blue} | std::uint32_t{green} << 8 | std::uint32_t{red} << 16;
        std::uint8_t& bits = seen_[key >> 3];
        const auto bit = static_cast<std::uint8_t>(1u << (key & 7));
        if ((bits & bit) == 0) {
            bits = static_cast<std::uint8_t>(bits | bit);
            ++exactColours_;
        }
        return liq_color{red, green, blue, 255};
    }
    return liq_color{Coarse(red), Coarse(green), Coarse(blue), 255};
}

void RowsHistogram::AddRow(const std::uint8_t* triples) {
    liq_color* to = held_.data() + rowsHeld_ * width_;
    for (std::size_t x = 0; x < width_; ++x, triples += 3) {
        // Transparent pixels are left out of the choice of colours, which
        // the opaque ones make.
        if (IsPureGreen(triples)) {
            to[x] = liq_color{0, 0, 0, 0};
            transparent_ = true;
        } else {
            to[x] = LibraryColour(triples[0], triples[1], triples[2]);
        }
    }
    if (++rowsHeld_ == rowsPerImage_) CountHeldRows();
}

void RowsHistogram::CountHeldRows() {
    if (rowsHeld_ == 0) return;
    // Both at most 65535, as the frame's sides are.
    LibraryImage image(
        liq_image_create_rgba(attr_.get(), held_.data(), static_cast<int>(width_), static_cast<int>(rowsHeld_), 0));
    if (!image) throw EOutOfMemory();
    CheckLibrary(liq_histogram_add_image(histogram_.get(), attr_.get(), image.get()));
    rowsHeld_ = 0;
}

ReducedPalette RowsHistogram::Choose() {
    CountHeldRows();
    SetColoursToChoose(attr_.get(), options_, transparent_);
    liq_result* quantized = nullptr;
    CheckLibrary(liq_histogram_quantize(histogram_.get(), attr_.get(), &quantized));
    const LibraryResult result(quantized);
    return PaletteFromLibrary(result.get(), options_);
}

}  // namespace vorlent
