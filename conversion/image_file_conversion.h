// What the command-line converter does with one source: whatever its format,
// its rows go through the one conversion and the one output funnel; a 24-bit
// bitmap is read exactly as the window reads it.
#pragma once

#include <string>

#include "conversion/core/alpha_rule.h"
#include "conversion/output_file.h"
#include "conversion/reduce/reduction_options.h"

namespace vorlent {

// Converts the image at `sourcePath` into a sprite file at `outputPath`, with
// ConvertBitmapFile's promises: the older output stays until the new one is
// complete, nothing is left behind by a failure, the source is only read,
// and a failure on the output's side names the output. An existing file at
// the output's name is replaced only as `permit` allows. Pixels with alpha
// are decided by the plain rule (alpha_rule.h): alpha 0 is transparent,
// every other pixel keeps its colour.
ConversionSummary ConvertImageFile(const std::string& sourcePath, const std::string& outputPath,
                                   const ReplacePermit& permit = ReplacePermit::AnyFile());

// As ConvertImageFile, its pixels with alpha decided by `alpha`.
ConversionSummary ConvertImageFile(const std::string& sourcePath, const std::string& outputPath,
                                   const ReplacePermit& permit, const AlphaRule& alpha);

// As ConvertImageFile, but a picture of more colours than `options` leaves
// places for has them reduced instead of showing pure green. Undithered,
// the source is read twice (reduce/streamed_reduction.h), a few rows held
// at a time, whatever the picture's size; a source that changed between
// the reads is refused with io_code::kSourceChanged. Dithered, it is
// gathered whole and the library maps it (reduce/library_remap.h). The
// colours are chosen before the output is created, and a failure of the
// second read leaves the older output as every failure does. The colours
// are chosen from the pixels as `alpha` decides them.
ConversionSummary ConvertImageFileReduced(const std::string& sourcePath, const std::string& outputPath,
                                          const ReductionOptions& options,
                                          const ReplacePermit& permit = ReplacePermit::AnyFile(),
                                          const AlphaRule& alpha = AlphaRule{});

// As ConvertImageFile while the picture's colours fit the table; one of
// more colours is reduced as ConvertImageFileReduced reduces it (the
// summary's reducedTo says so). The exact conversion streams and gives up
// at the first block that holds a colour without a place, leaving no
// output, so a picture that fits is read once, in flat memory, and only
// one that does not is read again. With fewer places than
// the whole table the choice is ConvertImageFileReduced's from the start.
ConversionSummary ConvertImageFileFitted(const std::string& sourcePath, const std::string& outputPath,
                                         const ReductionOptions& options, const ReplacePermit& permit,
                                         const AlphaRule& alpha);

// The same with every place of the table, undithered, and the plain rule
// for alpha: what the command-line converter does by default.
ConversionSummary ConvertImageFileFitted(const std::string& sourcePath, const std::string& outputPath,
                                         const ReplacePermit& permit = ReplacePermit::AnyFile());

}  // namespace vorlent
