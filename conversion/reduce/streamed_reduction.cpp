/*
 * Surveys a picture's colours in a first read and writes it in a second, exactly if the survey
 * finds that they fit, otherwise mapped to the survey's palette. Either conversion is built before
 * writeOutput is called, so a failure to build it comes before any output is begun.
 */
#include "conversion/reduce/streamed_reduction.h"

#include "conversion/reduce/colour_survey.h"
#include "conversion/reduce/mapped_conversion.h"
#include "platform/exceptions.h"

namespace vorlent {

namespace {

bool SameFrame(const FrameSize& a, const FrameSize& b) {
    return a.width == b.width && a.height == b.height && a.rowsBottomUp == b.rowsBottomUp;
}

}  // namespace

ConversionSummary ReduceInTwoReads(const RowsOpener& open, const ReductionOptions& options,
                                   const OutputWriter& writeOutput) {
    std::unique_ptr<PixelRows> rows = open();
    const FrameSize frame = rows->Frame();
    const ColourSurvey survey = SurveyColours(*rows, options);
    // Without this, the next line would open the second source while the first was still held.
    rows.reset();
    rows = open();
    // The colours were chosen for the picture of the first read.
    if (!SameFrame(rows->Frame(), frame)) throw EInOutError(io_code::kSourceChanged);
    ConversionSummary summary;
    if (survey.fits) {
        PixelConversion conversion(*rows);
        writeOutput([&](ByteSink& sink) { summary = conversion.WriteTo(sink); });
        return summary;
    }
    // The survey's palette is used only here, where the colours did not fit.
    MappedConversion conversion(*rows, *survey.palette);
    std::uint64_t green = 0;
    writeOutput([&](ByteSink& sink) { green = conversion.WriteTo(sink); });
    // Every colour has a place in the reduced table.
    summary = SummarizeConversion(*rows, green, UnplacedColours{});
    summary.reducedTo = ReducedColours(*survey.palette);
    return summary;
}

}  // namespace vorlent
