#include "conversion/image_file_conversion.h"

#include <functional>
#include <utility>

#include "conversion/animation/sprite_building.h"
#include "conversion/image_file_reads.h"
#include "conversion/readers/gif_reader.h"
#include "conversion/readers/reader_choice.h"
#include "conversion/reduce/gathered_picture.h"
#include "conversion/reduce/library_remap.h"
#include "conversion/reduce/reduced_conversion.h"
#include "conversion/reduce/streamed_reduction.h"
#include "platform/raw_file.h"

namespace vorlent {

namespace {

// An animated GIF becomes a sprite of all its frames in one cycle; one of a
// single image the sprite of any single picture.
bool IsGifFile(RawFile& source) {
    std::uint8_t signature[kGifSignatureSize] = {};
    try {
        source.ReadExact(signature, sizeof signature);
    } catch (const EInOutError&) {
        // Too short for a GIF: the readers say what it is.
    }
    source.Seek(0);
    return IsGifSignature(signature);
}

// The sprite of every frame of the GIF at `path`.
SpritePlan GifPlan(const std::string& path, const AlphaRule& alpha) {
    SpritePlan plan = PlanFromPictures({path});
    plan.alpha = alpha;
    return plan;
}

}  // namespace

ConversionSummary ConvertImageFile(const std::string& sourcePath, const std::string& outputPath,
                                   const ReplacePermit& permit) {
    return ConvertImageFile(sourcePath, outputPath, permit, AlphaRule{});
}

ConversionSummary ConvertImageFile(const std::string& sourcePath, const std::string& outputPath,
                                   const ReplacePermit& permit, const AlphaRule& alpha) {
    RawFile source = RawFile::OpenForReading(sourcePath);
    if (IsGifFile(source)) {
        source.Close();
        return BuildSprite(GifPlan(sourcePath, alpha), outputPath, nullptr, permit);
    }
    const std::unique_ptr<PixelRows> rows = OpenImage(source, alpha);
    return ConvertToFile(*rows, source, outputPath, permit);
}

ConversionSummary ConvertImageFileReduced(const std::string& sourcePath, const std::string& outputPath,
                                          const ReductionOptions& options, const ReplacePermit& permit,
                                          const AlphaRule& alpha) {
    RawFile source = RawFile::OpenForReading(sourcePath);
    if (IsGifFile(source)) {
        source.Close();
        return BuildSprite(GifPlan(sourcePath, alpha), outputPath, &options, permit);
    }
    if (!options.dither) {
        // Read twice, so that only a few rows are held at a time.
        ImageFileReads reads(sourcePath, std::move(source), alpha);
        return ReduceInTwoReads([&] { return reads.Open(); }, options,
                                [&](const std::function<void(ByteSink&)>& write) {
                                    WriteOutputFile(outputPath, reads.File(), write, permit);
                                });
    }
    const std::unique_ptr<PixelRows> rows = OpenImage(source, alpha);
    const GatheredPicture picture(*rows);
    if (picture.FitsIn(options.colours)) {
        GatheredRows exact(picture);
        return ConvertToFile(exact, source, outputPath, permit);
    }
    // Dithered, the library maps the pixels itself, dithering only where
    // its map of edges and noise says it helps; it maps the picture whole.
    const RemappedPicture remapped = RemapWithLibrary(picture, options);
    ReducedConversion conversion(picture, remapped);
    WriteOutputFile(
        outputPath, source, [&](ByteSink& sink) { conversion.WriteTo(sink); }, permit);
    // Every colour has a place in the reduced table.
    ConversionSummary summary = SummarizeConversion(GatheredRows(picture), picture.GreenPixels(), UnplacedColours{});
    summary.reducedTo = ReducedColours(remapped.palette);
    return summary;
}

ConversionSummary ConvertImageFileFitted(const std::string& sourcePath, const std::string& outputPath,
                                         const ReductionOptions& options, const ReplacePermit& permit,
                                         const AlphaRule& alpha) {
    if (options.colours < kFreePlaces) return ConvertImageFileReduced(sourcePath, outputPath, options, permit, alpha);
    {
        RawFile source = RawFile::OpenForReading(sourcePath);
        if (IsGifFile(source)) {
            source.Close();
            return BuildSprite(GifPlan(sourcePath, alpha), outputPath, &options, permit);
        }
        try {
            const std::unique_ptr<PixelRows> rows = OpenImage(source, alpha);
            return ConvertToFile(*rows, source, outputPath, permit, UnplacedColourRule::kGiveUp);
        } catch (const EColoursBeyondTable&) {
            // Read again, to choose the colours.
        }
    }
    return ConvertImageFileReduced(sourcePath, outputPath, options, permit, alpha);
}

ConversionSummary ConvertImageFileFitted(const std::string& sourcePath, const std::string& outputPath,
                                         const ReplacePermit& permit) {
    return ConvertImageFileFitted(sourcePath, outputPath, ReductionOptions{}, permit, AlphaRule{});
}

}  // namespace vorlent
