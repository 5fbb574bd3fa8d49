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

// A new file beside `outputPath` that nobody else uses.
RawFile CreateTemporaryBeside(const std::string& outputPath, std::string& temporaryPath) {
    for (int attempt = 0;; ++attempt) {
        temporaryPath = outputPath + "." + std::to_string(attempt) + ".tmp";
        try {
            return RawFile::CreateNew(temporaryPath);
        } catch (const EInOutError& error) {
            if (error.Code() != RawFile::FileExistsCode() || attempt == 99) throw;
        }
    }
}

void WriteOutput(const std::string& outputPath, const ConvertedImage& image) {
    CheckReplaceable(outputPath);
    std::string temporaryPath;
    RawFile output = CreateTemporaryBeside(outputPath, temporaryPath);
    try {
        WriteFrameFile(output, image.frame, image.table, image.stream);
        output.Flush();
        output.Close();
        MoveFileOver(temporaryPath, outputPath);
    } catch (...) {
        if (output.IsOpen()) {
            try {
                output.Close();
            } catch (const Exception&) {
                // The first failure is the one the user needs to see.
            }
        }
        try {
            RemoveFile(temporaryPath);
        } catch (const Exception&) {
        }
        throw;
    }
}

}  // namespace

void ConvertBitmapFile(const std::string& sourcePath, const std::string& outputPath) {
    try {
        const ConvertedImage image = ReadSource(sourcePath);
        // An output that is the source itself (a bitmap named like the
        // output, or "vorlent-convert picture.bam") would replace the bitmap
        // by its sprite; the source is never to be changed, so that output
        // may not be written.
        if (IsSameFile(sourcePath, outputPath)) throw EInOutError(io_code::kAccessDenied);
        ForceDirectories(FolderOf(outputPath));
        WriteOutput(outputPath, image);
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
