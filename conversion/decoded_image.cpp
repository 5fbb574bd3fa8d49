#include "conversion/decoded_image.h"

#include "conversion/bitmap_reader.h"
#include "platform/exceptions.h"

namespace vorlent {

void SetDecodedFrame(DecodedImage& image, std::int64_t width, std::int64_t height, bool rowsBottomUp) {
    if (width < 1 || width > kMaxBitmapSide) throw ERangeError();
    if (height < 1 || height > kMaxBitmapSide) throw ERangeError();
    // Both sides are below 2^16, so the product fits in 64 bits; below the
    // cap, three bytes a pixel fit a 32-bit size_t.
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    if (pixels > kMaxDecodedPixels) throw EOutOfMemory();
    image.frame.width = static_cast<std::uint16_t>(width);
    image.frame.height = static_cast<std::uint16_t>(height);
    image.frame.rowsBottomUp = rowsBottomUp;
    image.partlyTransparentPixels = 0;
    image.triples.clear();
}

std::size_t AddDecodedRows(DecodedImage& image, std::size_t rows) {
    const std::size_t first = image.triples.size() / 3;
    // Never more than the frame's rows, so below kMaxDecodedPixels * 3.
    image.triples.resize(image.triples.size() + rows * image.frame.width * 3);
    return first;
}

}  // namespace vorlent
