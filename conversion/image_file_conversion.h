// What the command-line converter does with one source: a 24-bit bitmap goes
// through the window's own streaming conversion, byte for byte; a PNG image
// or a bitmap of another depth is decoded into memory first and then goes
// through the same colour table and frame writer.
#pragma once

#include <string>

#include "conversion/conversion_run.h"
#include "conversion/decoded_image.h"
#include "platform/file_identity.h"

namespace vorlent {

// Converts the image at `sourcePath` into a sprite file at `outputPath`, with
// ConvertBitmapFile's promises: the older output stays until the new one is
// complete, nothing is left behind by a failure, the source is only read,
// and a failure on the output's side names the output.
ConversionSummary ConvertImageFile(const std::string& sourcePath, const std::string& outputPath);

// Writes a decoded image as a sprite file at `outputPath`, replacing an
// older output only when complete and never the file `source` (where the
// image came from). Its failures name the output.
ConversionSummary ConvertDecodedImage(const DecodedImage& image, const std::string& outputPath,
                                      const FileIdentity& source = FileIdentity());

}  // namespace vorlent
