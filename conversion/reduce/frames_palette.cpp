#include "conversion/reduce/frames_palette.h"

#include "conversion/reduce/rows_histogram.h"

namespace vorlent {

// One histogram for all the frames, so that the colours of the first frames
// stay counted however many colours the later ones bring; each frame is
// handed over a few rows at a time, as a single picture is, since the
// library's maps of a large frame would otherwise take many times the
// frame's own memory.
struct FramesHistogram::Library {
    RowsHistogram histogram;
};

FramesHistogram::FramesHistogram(const ReductionOptions& options)
    : library_(std::make_unique<Library>(Library{RowsHistogram(options, 1)})) {}

FramesHistogram::~FramesHistogram() = default;

void FramesHistogram::Add(const GatheredPicture& frame) {
    const FrameSize size = frame.Frame();
    if (size.width == 0 || size.height == 0) return;
    library_->histogram.NewPicture(size.width);
    for (std::size_t row = 0; row < size.height; ++row) library_->histogram.AddRow(frame.Row(row));
}

ReducedPalette FramesHistogram::Choose() {
    return library_->histogram.Choose();
}

}  // namespace vorlent
