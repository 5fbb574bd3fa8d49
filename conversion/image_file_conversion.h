// What the command-line converter does with one source: whatever its format,
// its rows go through the one conversion and the one output funnel; a 24-bit
// bitmap is read exactly as the window reads it.
#pragma once

#include <string>

#include "conversion/conversion_run.h"

namespace vorlent {

// Converts the image at `sourcePath` into a sprite file at `outputPath`, with
// ConvertBitmapFile's promises: the older output stays until the new one is
// complete, nothing is left behind by a failure, the source is only read,
// and a failure on the output's side names the output.
ConversionSummary ConvertImageFile(const std::string& sourcePath, const std::string& outputPath);

}  // namespace vorlent
