// Builds one sprite of many frames and cycles from pictures: the frames of
// an animated picture, several pictures in a row, or a description that
// names each frame's picture and centre and lists the cycles.
//
// Frames are read one at a time and written as they come (animation_file.h),
// so memory follows the largest frame, not the animation. The colour table
// is shared: colours take places in order of first appearance, frame by
// frame, exactly as for a single picture. With reduction the pictures are
// read twice, once to choose one palette from every frame's colours, once to
// map each frame to it; an animation whose colours fit is converted exactly,
// as without reduction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "conversion/animation/animation_file.h"
#include "conversion/animation/picture_area.h"
#include "conversion/core/alpha_rule.h"
#include "conversion/core/pixel_conversion.h"
#include "conversion/reduce/reduction_options.h"
#include "platform/replacement_file.h"

namespace vorlent {

// One entry of a sprite's plan: a picture that gives one frame, or every
// frame of an animated one.
struct PlannedFrame {
    // The picture's path; empty for a frame without pixels.
    std::string picture;
    // Only this rectangle of the picture (a sprite sheet's frame).
    std::optional<PictureArea> area;
    std::int16_t centreX = 0;
    std::int16_t centreY = 0;
    // Every frame of an animated picture becomes a frame of its own; else
    // the picture gives its first frame only.
    bool everyFrame = false;
};

struct SpritePlan {
    std::vector<PlannedFrame> frames;
    // None: one cycle that shows every frame in order.
    std::optional<CycleList> cycles;
    // The file the run was asked to convert (the description, or the first
    // picture): the output is never written over it.
    std::string anchor;
    // What becomes of the pictures' pixels with alpha, every picture alike.
    AlphaRule alpha;
};

// The plan of a sprite whose frames are `pictures`, each picture's frames
// in turn, in one cycle.
SpritePlan PlanFromPictures(const std::vector<std::string>& pictures);

// The plan of the sprite that the description at `descriptionPath` gives
// (sprite_description.h), its pictures found from the description's
// folder. A mistake in it, and a picture that is not there, raise
// EDescriptionError with the line; nothing has been written then.
SpritePlan PlanFromDescription(const std::string& descriptionPath);

// Builds the sprite of `plan` at `outputPath`, with the promises of every
// output (WriteOutputFile): nothing is written unless every frame converts,
// an older output stays until the new one is complete, and an existing file
// is replaced only as `permit` allows. No picture of the plan is ever the
// output. A failure of a picture names it. With `reduction`, an animation
// of more colours than it leaves places for is reduced.
ConversionSummary BuildSprite(const SpritePlan& plan, const std::string& outputPath, const ReductionOptions* reduction,
                              const ReplacePermit& permit);

}  // namespace vorlent
