#include "conversion/bitmap_conversion.h"

#include "conversion/frame_file.h"

namespace vorlent {

BitmapConversion::BitmapConversion(ByteSource& source)
    : source_(source),
      layout_(ReadBitmapHeader(source)),
      table_(CreateColourTable()),
      // A pixel's value never changes once given, so each block of rows
      // goes to its place in the output as soon as it is read, and only a
      // block's worth of values is ever held, whatever the size of the
      // image. At most 256 KiB plus a row, far below what a 32-bit size_t
      // holds.
      stream_(CreateIndexStream(std::int64_t(RowsPerWrite(layout_.frame) * layout_.frame.width))) {}

ConversionSummary BitmapConversion::WriteTo(ByteSink& output) {
    ReadPixels(source_, layout_, table_, stream_,
               [&](IndexStream& rows) { WriteFrameFile(output, layout_.frame, table_, rows); });
    return ConversionSummary{table_.Unplaced().colours, table_.Unplaced().pixels};
}

}  // namespace vorlent
