// The 24-bit bitmap reader and the one loop together, as the window's
// conversion runs them, without a file to write: for the tests, the fuzzer
// and the benchmark, which look at the index streams themselves.
#pragma once

#include <functional>

#include "conversion/core/colour_table.h"
#include "conversion/readers/bitmap24_reader.h"
#include "platform/byte_source.h"

namespace vorlent::test {

// Reads the 24-bit bitmap's rows through the one loop (FeedRows), handing
// each complete stream to `takeRows`.
void ReadPixels(ByteSource& source, const BitmapLayout& layout, ColourTable& table, IndexStream& stream,
                const std::function<void(IndexStream&)>& takeRows);

}  // namespace vorlent::test
