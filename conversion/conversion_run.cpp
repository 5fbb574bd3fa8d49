#include "conversion/conversion_run.h"

#include <memory>
#include <new>

#include "conversion/bitmap_reader.h"
#include "conversion/colour_table.h"
#include "conversion/frame_file.h"
#include "platform/exceptions.h"
#include "platform/raw_file.h"

namespace vorlent {

const char kOutputFile[] = "c:\\windows\\desktop\\workdir\\Out.BAM";

namespace {

// Runs a step on the output's side; its failure names the output, so that
// the message does not blame the source.
template <typename Step>
void OnOutputSide(const std::string& outputPath, Step step) {
    try {
        step();
    } catch (Exception& error) {
        error.SetFileName(outputPath);
        throw;
    }
}

}  // namespace

ConversionSummary ConvertBitmapFile(const std::string& sourcePath, const std::string& outputPath) {
    try {
        RawFile source = RawFile::OpenForReading(sourcePath);
        const BitmapLayout layout = ReadBitmapHeader(source);
        ColourTable table = CreateColourTable();
        // A pixel's value never changes once given, so each block of rows
        // goes to its place in the output as soon as it is read, and only a
        // block's worth of values is ever held, whatever the size of the
        // image. At most 1 MiB plus a row, far below what a 32-bit size_t
        // holds.
        IndexStream stream = CreateIndexStream(std::int64_t(RowsPerWrite(layout.frame) * layout.frame.width));

        // An output that is the source itself (a bitmap named like the
        // output, or "vorlent-convert picture.bam") would replace the bitmap
        // by its sprite; the source is never to be changed, so that output
        // may not be written.
        OnOutputSide(outputPath, [&] {
            if (IsSameFile(sourcePath, outputPath)) throw EInOutError(io_code::kAccessDenied);
        });
        // The new output replaces an older one only when complete; until
        // then a failure leaves neither its temporary file nor the folders
        // made for it behind.
        std::unique_ptr<ReplacementFile> output;
        OnOutputSide(outputPath, [&] { output = std::make_unique<ReplacementFile>(outputPath); });
        ReadPixels(source, layout, table, stream, [&](IndexStream& rows) {
            OnOutputSide(outputPath, [&] { WriteFrameFile(output->File(), layout.frame, table, rows); });
        });
        source.Close();
        OnOutputSide(outputPath, [&] { output->Commit(); });
        return ConversionSummary{table.Unplaced().colours, table.Unplaced().pixels};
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
