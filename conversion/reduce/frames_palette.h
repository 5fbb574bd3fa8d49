// One palette for every frame of an animation, chosen from all of them
// together: each frame is gathered in turn, its colours are counted into
// one histogram and the frame let go, so memory follows one frame.
#pragma once

#include <memory>

#include "conversion/reduce/gathered_picture.h"
#include "conversion/reduce/reduced_palette.h"
#include "conversion/reduce/reduction_options.h"

namespace vorlent {

class FramesHistogram {
public:
    explicit FramesHistogram(const ReductionOptions& options);
    ~FramesHistogram();
    FramesHistogram(const FramesHistogram&) = delete;
    FramesHistogram& operator=(const FramesHistogram&) = delete;

    // Counts the colours of one frame.
    void Add(const GatheredPicture& frame);
    // The palette for all the frames added, as RowsHistogram gives it for a
    // single picture: place 0 pure green, place 1 black, then at most
    // `options.colours` colours, none of them pure green.
    ReducedPalette Choose();

private:
    struct Library;
    std::unique_ptr<Library> library_;
};

}  // namespace vorlent
