/*
 * Writes conversion results through a ReplacementFile that takes the output's name only at Commit.
 * ConvertBitmapFile and ConvertToFile prepare the rows and the conversion, and WriteOutputFile
 * runs it through an OutputSink. Steps on the output go through OnOutputSide, which attaches the
 * output's path to their exceptions, while errors from reading the source pass through unnamed.
 */
#include "conversion/output_file.h"

#include <memory>
#include <new>

#include "conversion/core/frame_file.h"
#include "conversion/readers/bitmap24_reader.h"
#include "platform/exceptions.h"
#include "platform/file_system.h"
#include "platform/replacement_file.h"

namespace vorlent {

namespace {

// The replacement as the conversion writes it, its failures named.
class OutputSink : public ByteSink {
public:
    OutputSink(ReplacementFile& file, const std::string& path) : file_(file), path_(path) {}
    void WriteExact(const void* buffer, std::size_t count) override {
        OnOutputSide(path_, [&] { file_.WriteExact(buffer, count); });
    }
    void Seek(std::int64_t position) override {
        OnOutputSide(path_, [&] { file_.Seek(position); });
    }

private:
    // Both members are references, so the sink must not outlive the replacement or the path string
    // it was built from.
    ReplacementFile& file_;
    const std::string& path_;
};

}  // namespace

ReplacePermit OlderSpriteFilesOnly() {
    return ReplacePermit::FilesStartingWith(kSpriteSignature);
}

void RethrowNamingOutput(const std::string& outputPath) {
    try {
        // Throwing the current exception again lets the handlers below sort it by type; one that
        // matches neither leaves unchanged.
        throw;
    } catch (Exception& error) {
        error.SetFileName(outputPath);
        // The name was set on the exception object itself, so this keeps its derived type and
        // code.
        throw;
    } catch (const std::bad_alloc&) {
        EOutOfMemory error;
        error.SetFileName(outputPath);
        throw error;
    }
}

void WriteOutputFile(const std::string& outputPath, const std::function<void(ByteSink&)>& write) {
    std::unique_ptr<ReplacementFile> output;
    OnOutputSide(outputPath, [&] { output = std::make_unique<ReplacementFile>(outputPath); });
    OutputSink sink(*output, outputPath);
    // An exception from here skips Commit, and the unique_ptr then destroys the replacement
    // uncommitted.
    write(sink);
    OnOutputSide(outputPath, [&] { output->Commit(); });
}

void WriteOutputFile(const std::string& outputPath, RawFile& sourceFile, const std::function<void(ByteSink&)>& write,
                     const ReplacePermit& permit) {
    // The output is never the source, however its path is spelled: the
    // replacement refuses the source's file when it finds it in the
    // target's place.
    std::unique_ptr<ReplacementFile> output;
    OnOutputSide(outputPath, [&] {
        output = std::make_unique<ReplacementFile>(outputPath, IdentityOf(sourceFile), TemporaryKind::LeastLeftBehind,
                                                   permit);
    });
    OutputSink sink(*output, outputPath);
    write(sink);
    // What was read may mix two versions of a source rewritten meanwhile.
    CheckUnchangedSinceOpened(sourceFile);
    sourceFile.Close();
    OnOutputSide(outputPath, [&] { output->Commit(); });
}

ConversionSummary ConvertToFile(PixelRows& source, RawFile& sourceFile, const std::string& outputPath,
                                const ReplacePermit& permit, UnplacedColourRule rule) {
    PixelConversion conversion(source, rule);
    // Filled inside the callback, but returned only once the commit has succeeded.
    ConversionSummary summary;
    WriteOutputFile(
        outputPath, sourceFile, [&](ByteSink& sink) { summary = conversion.WriteTo(sink); }, permit);
    return summary;
}

ConversionSummary ConvertBitmapFile(const std::string& sourcePath, const std::string& outputPath,
                                    const ReplacePermit& permit) {
    RawFile source = RawFile::OpenForReading(sourcePath);
    // This leaves the source at the first pixel row, where StreamedBitmapRows starts reading
    // without seeking itself.
    const BitmapLayout layout = ReadBitmapHeader(source);
    StreamedBitmapRows rows(source, layout);
    return ConvertToFile(rows, source, outputPath, permit);
}

}  // namespace vorlent
