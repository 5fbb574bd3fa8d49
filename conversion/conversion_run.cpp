#include "conversion/conversion_run.h"

#include <functional>
#include <new>

#include "conversion/bitmap_reader.h"
#include "conversion/colour_table.h"
#include "conversion/frame_file.h"
#include "platform/exceptions.h"
#include "platform/raw_file.h"

namespace vorlent {

const char kOutputFile[] = "c:\\windows\\desktop\\workdir\\Out.BAM";

namespace {

// A pixel's value never changes once given, so each block of rows goes to
// its place in the output as soon as it is read, and only a block's worth
// of values is ever held, whatever the size of the image.
void ConvertPixels(RawFile& source, const BitmapLayout& layout, RawFile& output) {
    ColourTable table = CreateColourTable();
    // At most 1 MiB plus a row, far below what a 32-bit size_t holds.
    IndexStream stream = CreateIndexStream(std::int64_t(RowsPerWrite(layout.frame) * layout.frame.width));
    ReadPixels(source, layout, table, stream,
               [&](IndexStream& rows) { WriteFrameFile(output, layout.frame, table, rows); });
    source.Close();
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

void WriteOutput(const std::string& outputPath, const std::function<void(RawFile&)>& writeContents) {
    CheckReplaceable(outputPath);
    std::string temporaryPath;
    RawFile output = CreateTemporaryBeside(outputPath, temporaryPath);
    try {
        writeContents(output);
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
        RawFile source = RawFile::OpenForReading(sourcePath);
        const BitmapLayout layout = ReadBitmapHeader(source);
        // An output that is the source itself (a bitmap named like the
        // output, or "vorlent-convert picture.bam") would replace the bitmap
        // by its sprite; the source is never to be changed, so that output
        // may not be written.
        if (IsSameFile(sourcePath, outputPath)) throw EInOutError(io_code::kAccessDenied);
        ForceDirectories(FolderOf(outputPath));
        WriteOutput(outputPath, [&](RawFile& output) { ConvertPixels(source, layout, output); });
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
