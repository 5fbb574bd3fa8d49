#include "conversion/reduce/frames_palette.h"

#include <libimagequant.h>

#include "conversion/reduce/library_glue.h"
#include "platform/exceptions.h"

namespace vorlent {

struct FramesHistogram::Library {
    LibraryAttr attr;
    LibraryHistogram histogram;
};

FramesHistogram::FramesHistogram(const ReductionOptions& options)
    : library_(std::make_unique<Library>()), options_(options) {
    library_->attr = CreateLibraryAttr();
    library_->histogram.reset(liq_histogram_create(library_->attr.get()));
    if (!library_->histogram) throw EOutOfMemory();
    // Black is a fixed place of the table, so the library counts it as chosen.
    CheckLibrary(liq_histogram_add_fixed_color(library_->histogram.get(), liq_color{0, 0, 0, 255}, 0));
}

FramesHistogram::~FramesHistogram() = default;

void FramesHistogram::Add(const GatheredPicture& frame) {
    if (frame.Frame().width == 0 || frame.Frame().height == 0) return;
    transparent_ = transparent_ || frame.GreenPixels() > 0;
    LibraryImage image = CreateLibraryImage(library_->attr.get(), frame);
    CheckLibrary(liq_histogram_add_image(library_->histogram.get(), library_->attr.get(), image.get()));
}

ReducedPalette FramesHistogram::Choose() {
    SetColoursToChoose(library_->attr.get(), options_, transparent_);
    liq_result* quantized = nullptr;
    CheckLibrary(liq_histogram_quantize(library_->histogram.get(), library_->attr.get(), &quantized));
    const LibraryResult result(quantized);
    return PaletteFromLibrary(result.get(), options_);
}

}  // namespace vorlent
