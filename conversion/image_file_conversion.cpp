#include "conversion/image_file_conversion.h"

#include <algorithm>
#include <new>

#include "conversion/colour_table.h"
#include "conversion/frame_file.h"
#include "conversion/image_decoder.h"
#include "platform/exceptions.h"
#include "platform/raw_file.h"

namespace vorlent {

ConversionSummary ConvertDecodedImage(const DecodedImage& image, const std::string& outputPath) {
    try {
        const FrameSize& frame = image.frame;
        const std::size_t width = frame.width;
        const std::size_t height = frame.height;
        const std::size_t rowsPerWrite = RowsPerWrite(frame);
        ColourTable table = CreateColourTable();
        IndexStream stream = CreateIndexStream(std::int64_t(rowsPerWrite * width));
        ReplacementFile output(outputPath);
        // Blocks of rows in file order, as the streamed bitmap hands them on.
        for (std::size_t firstRow = 0; firstRow < height; firstRow += rowsPerWrite) {
            const std::size_t first = firstRow * width;
            const std::size_t count = std::min(rowsPerWrite, height - firstRow) * width;
            stream.Place(first, count);
            AddPixels(table, stream, first, image.triples.data() + 3 * first, count);
            WriteFrameFile(output.File(), frame, table, stream);
        }
        output.Commit();
        return ConversionSummary{table.unplaced.colours, table.unplaced.pixels, image.partlyTransparentPixels};
    } catch (Exception& error) {
        error.SetFileName(outputPath);
        throw;
    } catch (const std::bad_alloc&) {
        EOutOfMemory error;
        error.SetFileName(outputPath);
        throw error;
    }
}

ConversionSummary ConvertImageFile(const std::string& sourcePath, const std::string& outputPath) {
    DecodedImage image;
    try {
        RawFile source = RawFile::OpenForReading(sourcePath);
        if (IsStreamedBitmap(source)) {
            source.Close();
            return ConvertBitmapFile(sourcePath, outputPath);
        }
        source.Seek(0);
        image = DecodeImage(source);
        source.Close();
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    // The source is read whole by now, but it is never to be changed, so
    // an output that is the source itself may not be written.
    if (IsSameFile(sourcePath, outputPath)) {
        EInOutError error(io_code::kAccessDenied);
        error.SetFileName(outputPath);
        throw error;
    }
    return ConvertDecodedImage(image, outputPath);
}

}  // namespace vorlent
