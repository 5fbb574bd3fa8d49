#include "conversion/reduce/frames_palette.h"

#include <libimagequant.h>

#include <algorithm>
#include <vector>

#include "conversion/reduce/histogram_colours.h"
#include "conversion/reduce/library_glue.h"
#include "platform/exceptions.h"

namespace vorlent {

struct FramesHistogram::Library {
    LibraryAttr attr;
    LibraryHistogram histogram;
    // Shared by all the frames, so that the colours of the first frames
    // stay counted however many colours the later ones bring.
    HistogramColours colours;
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
    const FrameSize size = frame.Frame();
    if (size.width == 0 || size.height == 0) return;
    const std::size_t width = size.width;
    // The frame is handed over a few rows at a time, as RowsHistogram
    // hands over a picture: the library's maps of a large frame would
    // otherwise take many times the frame's own memory.
    const std::size_t rowsPerImage = std::min<std::size_t>(RowsPerHistogramImage(width), size.height);
    std::vector<liq_color> held(rowsPerImage * width);
    for (std::size_t row = 0; row < size.height;) {
        const std::size_t rows = std::min<std::size_t>(rowsPerImage, size.height - row);
        for (std::size_t r = 0; r < rows; ++r, ++row) {
            if (library_->colours.Convert(frame.Row(row), width, held.data() + r * width)) transparent_ = true;
        }
        // Both at most 65535, as the frame's sides are.
        LibraryImage image(liq_image_create_rgba(library_->attr.get(), held.data(), static_cast<int>(width),
                                                 static_cast<int>(rows), 0));
        if (!image) throw EOutOfMemory();
        CheckLibrary(liq_histogram_add_image(library_->histogram.get(), library_->attr.get(), image.get()));
    }
}

ReducedPalette FramesHistogram::Choose() {
    SetColoursToChoose(library_->attr.get(), options_, transparent_);
    liq_result* quantized = nullptr;
    CheckLibrary(liq_histogram_quantize(library_->histogram.get(), library_->attr.get(), &quantized));
    const LibraryResult result(quantized);
    return PaletteFromLibrary(result.get(), options_);
}

}  // namespace vorlent
