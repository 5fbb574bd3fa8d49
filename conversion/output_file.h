// The one way every conversion to a file writes its output, and the
// conversion of a 24-bit bitmap file as the window converts it.
#pragma once

#include <functional>
#include <string>

#include "conversion/core/pixel_conversion.h"
#include "conversion/core/pixel_rows.h"
#include "platform/raw_file.h"
#include "platform/replacement_file.h"

namespace vorlent {

// Converts the bitmap at `sourcePath` into a sprite file at `outputPath`,
// creating the output's missing folders (which stay, whatever happens). The
// output replaces an older one only when complete (see ReplacementFile), so
// a failure at any point leaves the older output as it was and no file of
// its own behind. The source is only ever read: an output path that names
// it, however spelled, is refused with code 5. A failure on the output's
// side carries the output's path as its file name.
ConversionSummary ConvertBitmapFile(const std::string& sourcePath, const std::string& outputPath,
                                    const ReplacePermit& permit = ReplacePermit::AnyFile());

// The one output funnel of every conversion to a file: writes the rows of
// `source` (opened from `sourceFile`) as a sprite file at `outputPath` with
// ConvertBitmapFile's promises, and closes `sourceFile` before the output
// takes its place. The one rule of blame: reading, decoding and the colour
// table name nobody, so the caller names the source; creating, writing and
// replacing the output name the output. A colour that finds the table full
// is handled as `rule` says; giving up leaves no output.
ConversionSummary ConvertToFile(PixelRows& source, RawFile& sourceFile, const std::string& outputPath,
                                const ReplacePermit& permit = ReplacePermit::AnyFile(),
                                UnplacedColourRule rule = UnplacedColourRule::kShowFirstColour);

// The one way every output file is written: `write` fills it through a sink
// whose failures name the output, then `sourceFile` is closed and the
// output takes its place (ReplacementFile), never the source's. Failures
// outside the sink name nobody, so the caller names the source. An
// existing file at the output's name is replaced only as `permit` allows.
void WriteOutputFile(const std::string& outputPath, RawFile& sourceFile, const std::function<void(ByteSink&)>& write,
                     const ReplacePermit& permit = ReplacePermit::AnyFile());

// As above, for one of several outputs of one source written into a
// NewFolder, where nothing stands at their names: the caller checks and
// closes the source once after the last.
void WriteOutputFile(const std::string& outputPath, const std::function<void(ByteSink&)>& write);

// What a sprite file at a name the program chose may replace: an older
// sprite file (by its signature), never anything else.
ReplacePermit OlderSpriteFilesOnly();

// Runs `step` on the output's side: its failure names `outputPath`, so that
// the message does not blame the source.
// Only inside a catch block: throws the failure being handled again with
// `outputPath` as its file name (running out of memory as EOutOfMemory).
[[noreturn]] void RethrowNamingOutput(const std::string& outputPath);

template <typename Step>
void OnOutputSide(const std::string& outputPath, Step step) {
    try {
        step();
    } catch (...) {
        RethrowNamingOutput(outputPath);
    }
}

}  // namespace vorlent
