// What the window's Convert command does: ask for a source bitmap, convert
// it (ConvertBitmapFile), and write the sprite file to the fixed output path.
#pragma once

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

}  // namespace vorlent
