// libimagequant as the reduction uses it: owners for its objects, its
// failures as ours, the picture's rows handed to it as it asks for them,
// and its chosen colours made into the table's palette.
#pragma once

#include <libimagequant.h>

#include <cstddef>
#include <memory>

#include "conversion/reduce/gathered_picture.h"
#include "conversion/reduce/reduced_palette.h"
#include "conversion/reduce/reduction_options.h"

namespace vorlent {

struct LibraryFree {
    void operator()(liq_attr* p) const { liq_attr_destroy(p); }
    void operator()(liq_image* p) const { liq_image_destroy(p); }
    void operator()(liq_result* p) const { liq_result_destroy(p); }
    void operator()(liq_histogram* p) const { liq_histogram_destroy(p); }
};
using LibraryAttr = std::unique_ptr<liq_attr, LibraryFree>;
using LibraryImage = std::unique_ptr<liq_image, LibraryFree>;
using LibraryResult = std::unique_ptr<liq_result, LibraryFree>;
using LibraryHistogram = std::unique_ptr<liq_histogram, LibraryFree>;

// Raises what the library's answer means: EOutOfMemory, or EColourReduction
// with its code; nothing for LIQ_OK.
void CheckLibrary(liq_error error);

LibraryAttr CreateLibraryAttr();

// The library's image of `picture`, whose rows it asks for as it needs
// them (pure green as fully transparent, so that the transparent pixels
// leave the choice of colours to the opaque ones). `picture` must outlive
// the image.
LibraryImage CreateLibraryImage(liq_attr* attr, const GatheredPicture& picture);

// The rows of `width` pixels (at least 1, at most 65535) that one image
// the library counts into a histogram holds: few enough pixels that its
// maps of the image stay a few MiB, and at least the rows those maps need.
std::size_t RowsPerHistogramImage(std::size_t width);

// Tells the library how many colours to choose: `options.colours` besides
// black, which it is given as fixed, and, for a picture with transparent
// pixels, one more for them, which is dropped, since place 0 is theirs.
void SetColoursToChoose(liq_attr* attr, const ReductionOptions& options, bool transparent);

// One picture quantized by the library: the colours chosen as
// SetColoursToChoose says, black fixed among them. The image stays with
// the result, which can still map it.
struct QuantizedPicture {
    LibraryAttr attr;
    LibraryImage image;
    LibraryResult result;
};
QuantizedPicture QuantizePicture(const GatheredPicture& picture, const ReductionOptions& options);

// The table's palette from the library's choice: pure green and black
// first, then the chosen opaque colours, each once, none pure green. With
// `placeOfEntry`, also the place each of the library's entries became, or
// -1 for one that became none (a transparent entry, or one beyond the
// places asked for).
ReducedPalette PaletteFromLibrary(liq_result* result, const ReductionOptions& options,
                                  std::vector<int>* placeOfEntry = nullptr);

}  // namespace vorlent
