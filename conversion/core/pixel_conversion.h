// The conversion itself, the same for every source format: rows of pixels
// in (pixel_rows.h), the colour table filled in file order, and the sprite
// file written block by block to any byte sink.
#pragma once

#include <cstdint>
#include <functional>

#include "conversion/core/colour_table.h"
#include "conversion/core/pixel_rows.h"
#include "platform/byte_sink.h"

namespace vorlent {

// What a conversion that went through wants the user to know: colours
// that found no place in the full colour table, and how many pixels they
// cover (those pixels show the table's first colour); and the pixels of an
// image with alpha that were neither transparent nor opaque (they keep
// their colour); and all the pixels of the picture.
struct ConversionSummary {
    std::uint32_t unplacedColours = 0;
    std::uint64_t unplacedPixels = 0;
    std::uint64_t partlyTransparentPixels = 0;
    // Pixels that were pure green and not transparent in the source: the
    // table's first colour, so they show as transparent.
    std::uint64_t greenPixelsMadeTransparent = 0;
    std::uint64_t pixels = 0;
    // The colours a reduction chose besides pure green and black, where one
    // did; 0 where every colour kept its own place.
    std::uint32_t reducedTo = 0;
};

// What a conversion does when a colour finds the table full.
enum class UnplacedColourRule {
    // The pixel shows the table's first colour, pure green, and is counted
    // (ConversionSummary::unplacedColours).
    kShowFirstColour,
    // The conversion raises EColoursBeyondTable (image_errors.h) before the
    // rows that hold the colour are handed on: its caller reduces the
    // picture instead, and what it had written is abandoned.
    kGiveUp,
};

// The table a conversion of `rows` starts from: the source's own places
// where it has them (PixelRows::PlacesInOrder), else pure green and black.
ColourTable StartingTable(const PixelRows& rows);

// What the pixels handed out held, counted over one picture or over every
// frame of an animation.
struct PixelCounts {
    std::uint64_t pixels = 0;
    // Pure green pixels, the transparent ones among them.
    std::uint64_t green = 0;
    std::uint64_t transparent = 0;
    std::uint64_t partlyTransparent = 0;
};

// Adds the counts of `rows`, all of them handed out, `greenPixels` of them
// pure green (the transparent ones among them, as FeedRows counts).
void CountPixels(PixelCounts& counts, const PixelRows& rows, std::uint64_t greenPixels);

// How every conversion makes its summary, each number set by its name, from
// the pixels' counts and the colours the table had no place for.
ConversionSummary SummarizeConversion(const PixelCounts& counts, const UnplacedColours& unplaced);

// The same for one picture: `rows`, all handed out, `greenPixels` of them
// pure green.
ConversionSummary SummarizeConversion(const PixelRows& rows, std::uint64_t greenPixels,
                                      const UnplacedColours& unplaced);

// The one loop: adds every pixel of `rows` in file order to `table`. `stream`
// takes as many whole rows as its capacity allows (at least one); whenever
// it holds that many, and after the last row, it is handed to `takeRows`
// and then placed on the rows that follow. A failure of the source stops
// it; the rows handed on before stay handed on.
// Returns how many of the pixels handed on were pure green.
std::uint64_t FeedRows(PixelRows& rows, ColourTable& table, IndexStream& stream,
                       const std::function<void(IndexStream&)>& takeRows);

// Raises EColoursBeyondTable when `rule` says to give up and a colour has
// found the table full.
void GiveUpWhereColoursFoundNoPlace(const ColourTable& table, UnplacedColourRule rule);

class PixelConversion {
public:
    // Takes the memory the conversion needs, so that running out of it has
    // cost no output. `rows` must outlive the conversion.
    explicit PixelConversion(PixelRows& rows, UnplacedColourRule rule = UnplacedColourRule::kShowFirstColour);

    // Reads every row and writes the whole sprite file to `output`, which is
    // empty.
    ConversionSummary WriteTo(ByteSink& output);

private:
    PixelRows& rows_;
    UnplacedColourRule rule_;
    ColourTable table_;
    IndexStream stream_;
};

}  // namespace vorlent
