// vorlent-convert: the companion command-line converter.
//   vorlent-convert [--strict | --exact | --reduce [--colours N] [--dither]] [--alpha-threshold N] [--matte COLOUR]
//                   [-o OUTPUT] SOURCE...
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "conversion/image_file_conversion.h"
#include "conversion/output_file.h"
#include "platform/user_language.h"

namespace vorlent {

// What converts one source into one output without options:
// ConvertImageFileFitted, or a stand-in in tests.
using FileConverter = ConversionSummary (*)(const std::string& sourcePath, const std::string& outputPath,
                                            const ReplacePermit& permit);

// Converts each source named in `arguments` (without the program name): a
// PNG image or a bitmap of any common depth, or with --strict only what the
// window converts (ConvertBitmapFile, whatever `convert` is).
// Without -o each output goes beside its source with the extension replaced
// by ".bam". A failed source, whatever it threw, is reported on `err` as
// "SOURCE: message" and the others still run. Messages are said in
// `language`.
int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                   FileConverter convert = ConvertImageFileFitted, Language language = Language::kEnglish);

// "dir/name.bmp" -> "dir/name.bam"; a name without extension gets ".bam".
std::string OutputBesideSource(const std::string& sourcePath, const std::string& extension = ".bam");

}  // namespace vorlent
