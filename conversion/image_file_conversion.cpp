#include "conversion/image_file_conversion.h"

#include <algorithm>
#include <new>

#include "conversion/colour_table.h"
#include "conversion/frame_file.h"
#include "conversion/image_decoder.h"
#include "platform/exceptions.h"
#include "platform/file_identity.h"
#include "platform/raw_file.h"
#include "platform/replacement_file.h"

namespace vorlent {

ConversionSummary ConvertDecodedImage(const DecodedImage& image, const std::string& outputPath,
                                      const FileIdentity& source) {
    try {
        const FrameSize& frame = image.frame;
        const std::size_t width = frame.width;
        const std::size_t height = frame.height;
        const std::size_t rowsPerWrite = RowsPerWrite(frame);
        ColourTable table = CreateColourTable();
        IndexStream stream = CreateIndexStream(std::int64_t(rowsPerWrite * width));
        ReplacementFile output(outputPath, source);
        // Blocks of rows in file order, as the streamed bitmap hands them on.
        for (std::size_t firstRow = 0; firstRow < height; firstRow += rowsPerWrite) {
            const std::size_t first = firstRow * width;
            const std::size_t count = std::min(rowsPerWrite, height - firstRow) * width;
            stream.Place(first, count);
            AddPixels(table, stream, first, image.triples.data() + 3 * first, count);
            WriteFrameFile(output, frame, table, stream);
        }
        output.Commit();
        return ConversionSummary{table.Unplaced().colours, table.Unplaced().pixels, image.partlyTransparentPixels};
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
    FileIdentity identity;
    try {
        RawFile source = RawFile::OpenForReading(sourcePath);
        const bool streamed = IsStreamedBitmap(source);
        source.Seek(0);
        if (streamed) return ConvertOpenedBitmap(source, outputPath);
        // The source is never to be changed: the replacement refuses this
        // file when it finds it in the output's place, however named.
        identity = IdentityOf(source);
        image = DecodeImage(source);
        CheckUnchangedSinceOpened(source);
        source.Close();
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    return ConvertDecodedImage(image, outputPath, identity);
}

}  // namespace vorlent
