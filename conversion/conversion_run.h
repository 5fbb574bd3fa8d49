// What the Convert command does: ask for a source bitmap, convert it, and
// write the sprite file to the fixed output path.
#pragma once

#include <cstdint>
#include <string>

namespace vorlent {

// The fixed place of the output; its folder chain is created when missing.
extern const char kOutputFile[];  // "c:\windows\desktop\workdir\Out.BAM"

// Whatever asks the user for the source: the main window's open-file dialog,
// or a stand-in in tests.
class SourceFileChooser {
public:
    virtual ~SourceFileChooser() = default;
    // Shows the chooser; true only when the user confirmed a file.
    virtual bool Execute() = 0;
    // The full path of the confirmed file (UTF-8).
    virtual std::string FileName() const = 0;
};

// One run of Convert: when the user confirms a file, converts it to
// kOutputFile. Every failure is raised as an exception.
void RunConversion(SourceFileChooser& dialog);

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

// Converts the bitmap at `sourcePath` into a sprite file at `outputPath`,
// creating the output's missing folders. The output is written to a
// temporary file beside it and replaces an older output only when complete,
// so a failure at any point leaves the older output as it was, and neither
// a temporary file nor a folder made for it behind. The source is only ever
// read. A failure on the output's side carries the output's path as its
// file name.
ConversionSummary ConvertBitmapFile(const std::string& sourcePath, const std::string& outputPath);

}  // namespace vorlent
