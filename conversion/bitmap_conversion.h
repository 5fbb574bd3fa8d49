// The conversion itself, from any byte source to any byte sink: a bitmap
// file or bytes in memory in, a sprite file or memory out. Whatever the two
// are, it reads and writes the same bytes and fails the same way.
#pragma once

#include <cstdint>

#include "conversion/bitmap_reader.h"
#include "conversion/colour_table.h"
#include "platform/byte_sink.h"
#include "platform/byte_source.h"

namespace vorlent {

// What a conversion that went through wants the user to know: colours
// that found no place in the full colour table, and how many pixels they
// cover (those pixels show the table's first colour); and the pixels of an
// image with alpha that were neither transparent nor opaque (they keep
// their colour).
struct ConversionSummary {
    std::uint32_t unplacedColours = 0;
    std::uint64_t unplacedPixels = 0;
    std::uint64_t partlyTransparentPixels = 0;
};

class BitmapConversion {
public:
    // Reads and checks the header of the bitmap `source` holds, and takes
    // the memory the conversion needs, so that neither failure has cost an
    // output. `source` must outlive the conversion.
    explicit BitmapConversion(ByteSource& source);

    // Reads every pixel and writes the whole sprite file to `output`, which
    // is empty.
    ConversionSummary WriteTo(ByteSink& output);

private:
    ByteSource& source_;
    BitmapLayout layout_;
    ColourTable table_;
    IndexStream stream_;
};

}  // namespace vorlent
