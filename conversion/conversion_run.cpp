#include "conversion/conversion_run.h"

#include <new>

#include "conversion/bitmap_reader.h"
#include "conversion/colour_table.h"
#include "conversion/frame_file.h"
#include "platform/exceptions.h"
#include "platform/raw_file.h"

namespace vorlent {

const char kOutputFile[] = "c:\\windows\\desktop\\workdir\\Out.BAM";

namespace {

struct ConvertedImage {
    FrameSize frame;
    ColourTable table;
    IndexStream stream;
};

ConvertedImage ReadSource(const std::string& sourcePath) {
    RawFile source = RawFile::OpenForReading(sourcePath);
    const BitmapLayout layout = ReadBitmapHeader(source);
    ConvertedImage image{layout.frame, CreateColourTable(), CreateIndexStream(std::int64_t(layout.PixelCount()))};
    ReadPixels(source, layout, image.table, image.stream);
    source.Close();
    return image;
}

void WriteOutput(const std::string& outputPath, const ConvertedImage& image) {
    ReplacementFile output(outputPath);
    WriteFrameFile(output.File(), image.frame, image.table, image.stream);
    output.Commit();
}

}  // namespace

ConversionSummary ConvertBitmapFile(const std::string& sourcePath, const std::string& outputPath) {
    try {
        const ConvertedImage image = ReadSource(sourcePath);
        try {
            // An output that is the source itself (a bitmap named like the
            // output, or "vorlent-convert picture.bam") would replace the
            // bitmap by its sprite; the source is never to be changed, so
            // that output may not be written.
            if (IsSameFile(sourcePath, outputPath)) throw EInOutError(io_code::kAccessDenied);
            WriteOutput(outputPath, image);
        } catch (Exception& error) {
            error.SetFileName(outputPath);
            throw;
        }
        return ConversionSummary{image.table.unplaced.colours, image.table.unplaced.pixels};
    } catch (const std::bad_alloc&) {
        // Buffers and names, too, can run out of memory: one message for all.
        throw EOutOfMemory();
    }
}

void RunConversion(SourceFileChooser& dialog) {
    if (!dialog.Execute()) return;
    ConvertBitmapFile(dialog.FileName(), kOutputFile);
}

}  // namespace vorlent
