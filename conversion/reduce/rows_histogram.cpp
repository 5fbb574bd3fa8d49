#include "conversion/reduce/rows_histogram.h"

#include "platform/exceptions.h"

namespace vorlent {

RowsHistogram::RowsHistogram(const ReductionOptions& options, std::size_t width)
    : options_(options), attr_(CreateLibraryAttr()) {
    histogram_.reset(liq_histogram_create(attr_.get()));
    if (!histogram_) throw EOutOfMemory();
    // Black is a fixed place of the table, so the library counts it as chosen.
    CheckLibrary(liq_histogram_add_fixed_color(histogram_.get(), liq_color{0, 0, 0, 255}, 0));
    NewPicture(width);
}

void RowsHistogram::NewPicture(std::size_t width) {
    // No image of the library spans two pictures.
    CountHeldRows();
    width_ = width;
    rowsPerImage_ = RowsPerHistogramImage(width);
    held_.resize(rowsPerImage_ * width);
}

void RowsHistogram::AddRow(const std::uint8_t* triples) {
    if (colours_.Convert(triples, width_, held_.data() + rowsHeld_ * width_)) transparent_ = true;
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
