/*
 * Puts a StreamedBitmapRows over the source and passes it to FeedRows with the caller's table,
 * stream and callback.
 */
#include "tests/support/read_pixels.h"

#include "conversion/core/pixel_conversion.h"

namespace vorlent::test {

void ReadPixels(ByteSource& source, const BitmapLayout& layout, ColourTable& table, IndexStream& stream,
                const std::function<void(IndexStream&)>& takeRows) {
    StreamedBitmapRows rows(source, layout);
    FeedRows(rows, table, stream, takeRows);
}

}  // namespace vorlent::test
