#include "conversion/animation/sprite_building.h"

#include <functional>
#include <memory>
#include <numeric>
#include <utility>

#include "conversion/animation/frame_reading.h"
#include "conversion/animation/sprite_description.h"
#include "conversion/core/frame_sequence.h"
#include "conversion/core/image_errors.h"
#include "conversion/output_file.h"
#include "conversion/readers/reader_choice.h"
#include "conversion/reduce/frames_palette.h"
#include "platform/exceptions.h"
#include "platform/file_system.h"
#include "platform/raw_file.h"

namespace vorlent {

namespace {

using FrameTaker = std::function<void(PixelRows* rows, const PlannedFrame& planned)>;

// Reads one planned picture's frames, their alpha decided by `alpha`, and
// hands each to `take`; a failure names the picture.
void TakePictureFrames(const PlannedFrame& planned, const AlphaRule& alpha, const FrameTaker& take) {
    try {
        RawFile file = RawFile::OpenForReading(planned.picture);
        const std::unique_ptr<FrameSequence> frames = OpenFrames(file, alpha);
        for (PixelRows* rows = frames->NextFrame(); rows; rows = planned.everyFrame ? frames->NextFrame() : nullptr) {
            if (planned.area) {
                if (!AreaFits(*planned.area, rows->Frame())) {
                    throw ERangeError("the frame's rectangle reaches beyond the picture");
                }
                AreaRows area(*rows, *planned.area);
                take(&area, planned);
            } else {
                take(rows, planned);
            }
        }
        CheckUnchangedSinceOpened(file);
    } catch (Exception& error) {
        if (error.FileName().empty()) error.SetFileName(planned.picture);
        throw;
    }
}

// Hands every frame of the plan to `take` in order, rows for a frame
// without pixels nullptr.
void ForEachFrame(const SpritePlan& plan, const FrameTaker& take) {
    for (const PlannedFrame& planned : plan.frames) {
        if (planned.picture.empty()) {
            take(nullptr, planned);
        } else {
            TakePictureFrames(planned, plan.alpha, take);
        }
    }
}

void Place(FramePlaces& frame, const PlannedFrame& planned) {
    frame.centreX = planned.centreX;
    frame.centreY = planned.centreY;
}

CycleList CyclesOf(const SpritePlan& plan, std::size_t frames) {
    if (plan.cycles) return *plan.cycles;
    std::vector<std::uint16_t> all(frames);
    // More than 65535 frames are refused by the writer before this.
    std::iota(all.begin(), all.end(), std::uint16_t{0});
    return CycleList{all};
}

// The frames with their colours exactly, in a table shared by all; a
// colour that finds it full is handled as `rule` says.
ConversionSummary WriteExact(const SpritePlan& plan, UnplacedColourRule rule, ByteSink& sink) {
    ColourTable table = CreateColourTable();
    bool tableStarted = false;
    PixelCounts counts;
    AnimationFileWriter writer(sink);
    std::size_t frames = 0;
    ForEachFrame(plan, [&](PixelRows* rows, const PlannedFrame& planned) {
        FramePlaces frame;
        if (rows) {
            // A picture taken from a sprite gives its colours their places again.
            if (!tableStarted) table = StartingTable(*rows);
            tableStarted = true;
            frame = ReadExactFrame(*rows, table, counts);
            GiveUpWhereColoursFoundNoPlace(table, rule);
        }
        Place(frame, planned);
        writer.AddFrame(std::move(frame));
        ++frames;
    });
    writer.Finish(CyclesOf(plan, frames), table);
    return SummarizeConversion(counts, table.Unplaced());
}

// Whether the frames' colours fit `places` places besides pure green and
// black; counts every frame's colours into one histogram on the way.
bool GatherColours(const SpritePlan& plan, int places, FramesHistogram& histogram) {
    ColourTable table = CreateColourTable();
    bool fits = true;
    ForEachFrame(plan, [&](PixelRows* rows, const PlannedFrame&) {
        if (!rows) return;
        const GatheredPicture frame(*rows);
        histogram.Add(frame);
        if (fits) fits = frame.AddColoursTo(table, places);
    });
    return fits;
}

ConversionSummary WriteReduced(const SpritePlan& plan, const ReducedPalette& palette, bool dither, ByteSink& sink) {
    const ColourTable table = ColourTable::WithPositions(palette.Colours());
    PixelCounts counts;
    AnimationFileWriter writer(sink);
    std::size_t frames = 0;
    ForEachFrame(plan, [&](PixelRows* rows, const PlannedFrame& planned) {
        FramePlaces frame = rows ? MapReducedFrame(*rows, palette, dither, counts) : FramePlaces{};
        Place(frame, planned);
        writer.AddFrame(std::move(frame));
        ++frames;
    });
    writer.Finish(CyclesOf(plan, frames), table);
    ConversionSummary summary = SummarizeConversion(counts, UnplacedColours{});
    summary.reducedTo = ReducedColours(palette);
    return summary;
}

// Refuses an output that would be written over one of the plan's pictures.
void CheckOutputIsNoPicture(const SpritePlan& plan, const std::string& outputPath) {
    const FileIdentity output = IdentityOfPath(outputPath);
    if (!output.known) return;
    for (const PlannedFrame& planned : plan.frames) {
        if (planned.picture.empty() || !MayBeSameFile(output, IdentityOfPath(planned.picture))) continue;
        EInOutError error(io_code::kOutputIsSource, "the output is the picture " + planned.picture);
        error.SetFileName(outputPath);
        throw error;
    }
}

}  // namespace

SpritePlan PlanFromPictures(const std::vector<std::string>& pictures) {
    SpritePlan plan;
    for (const std::string& picture : pictures) {
        PlannedFrame planned;
        planned.picture = picture;
        planned.everyFrame = true;
        plan.frames.push_back(planned);
    }
    if (!pictures.empty()) plan.anchor = pictures.front();
    return plan;
}

SpritePlan PlanFromDescription(const std::string& descriptionPath) {
    std::string text;
    {
        RawFile file = RawFile::OpenForReading(descriptionPath);
        const std::uint64_t size = file.StampWhenOpened().size;
        // A person writes a few lines per frame; 64 MiB hold 65535 frames
        // of long names many times over.
        if (size > (std::uint64_t{64} << 20)) throw ERangeError("a description of more than 64 MiB");
        text.resize(static_cast<std::size_t>(size));
        if (!text.empty()) file.ReadExact(&text[0], text.size());
    }
    const SpriteDescription description = ReadSpriteDescription(text);
    const std::string folder = FolderOf(descriptionPath);
    SpritePlan plan;
    plan.anchor = descriptionPath;
    plan.cycles = description.cycles;
    for (const DescribedFrame& described : description.frames) {
        PlannedFrame planned;
        if (!described.picture.empty()) {
            planned.picture = IsAbsolutePath(described.picture) ? described.picture : folder + described.picture;
            // Each picture is looked at before any is read, so that a
            // missing one is told with its line and nothing is done.
            try {
                RawFile::OpenForReading(planned.picture);
            } catch (const Exception& error) {
                throw EDescriptionError(described.line,
                                        "Bild nicht lesbar: " + described.picture + " (" + error.Message() + ")",
                                        "the picture " + described.picture + " cannot be read (" + error.Cause() + ")");
            }
        }
        planned.area = described.area;
        planned.centreX = described.centreX;
        planned.centreY = described.centreY;
        plan.frames.push_back(planned);
    }
    return plan;
}

ConversionSummary BuildSprite(const SpritePlan& plan, const std::string& outputPath, const ReductionOptions* reduction,
                              const ReplacePermit& permit) {
    CheckOutputIsNoPicture(plan, outputPath);
    ConversionSummary summary;
    // Into every place of the table, the frames are reduced only where
    // their exact conversion finds it full; it gives up there, leaving no
    // output, so frames that fit are read once and never gathered.
    if (!reduction || reduction->colours == kFreePlaces) {
        try {
            RawFile anchor = RawFile::OpenForReading(plan.anchor);
            const UnplacedColourRule rule =
                reduction ? UnplacedColourRule::kGiveUp : UnplacedColourRule::kShowFirstColour;
            WriteOutputFile(
                outputPath, anchor, [&](ByteSink& sink) { summary = WriteExact(plan, rule, sink); }, permit);
            return summary;
        } catch (const EColoursBeyondTable&) {
            // Gathered and read again below.
        }
    }
    RawFile anchor = RawFile::OpenForReading(plan.anchor);
    FramesHistogram histogram(*reduction);
    if (GatherColours(plan, reduction->colours, histogram)) {
        WriteOutputFile(
            outputPath, anchor,
            [&](ByteSink& sink) { summary = WriteExact(plan, UnplacedColourRule::kShowFirstColour, sink); }, permit);
        return summary;
    }
    const ReducedPalette palette = histogram.Choose();
    WriteOutputFile(
        outputPath, anchor, [&](ByteSink& sink) { summary = WriteReduced(plan, palette, reduction->dither, sink); },
        permit);
    return summary;
}

}  // namespace vorlent
