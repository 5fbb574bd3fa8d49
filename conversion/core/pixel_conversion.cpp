#include "conversion/core/pixel_conversion.h"

#include <algorithm>
#include <stdexcept>

#include "conversion/core/frame_file.h"
#include "conversion/core/image_errors.h"

namespace vorlent {

namespace {

std::uint64_t CountPureGreen(const std::uint8_t* triples, std::size_t count) {
    std::uint64_t green = 0;
    for (std::size_t i = 0; i < count; ++i, triples += 3) {
        green += static_cast<std::uint32_t>(IsPureGreen(triples));
    }
    return green;
}

}  // namespace

std::uint64_t FeedRows(PixelRows& rows, ColourTable& table, IndexStream& stream,
                       const std::function<void(IndexStream&)>& takeRows) {
    const FrameSize frame = rows.Frame();
    const std::size_t width = frame.width;
    const std::size_t height = frame.height;
    const std::size_t rowsPerStream = stream.Capacity() / width;
    if (rowsPerStream == 0) throw std::length_error("index stream shorter than a row");
    std::uint64_t green = 0;
    // Pixel numbers stay below 65535 x 65535 < 2^32, so they fit a 32-bit size_t.
    for (std::size_t firstRow = 0; firstRow < height;) {
        const std::size_t streamRows = std::min(rowsPerStream, height - firstRow);
        stream.Place(firstRow * width, streamRows * width);
        for (std::size_t filled = 0; filled < streamRows;) {
            const RowBlock block = rows.NextRows(streamRows - filled);
            for (std::size_t r = 0; r < block.rows; ++r) {
                AddPixels(table, stream, (firstRow + filled + r) * width, block.triples + r * block.stride, width);
                green += CountPureGreen(block.triples + r * block.stride, width);
            }
            filled += block.rows;
        }
        takeRows(stream);
        firstRow += streamRows;
    }
    return green;
}

void GiveUpWhereColoursFoundNoPlace(const ColourTable& table, UnplacedColourRule rule) {
    if (rule == UnplacedColourRule::kGiveUp && table.Unplaced().colours > 0) throw EColoursBeyondTable();
}

ColourTable StartingTable(const PixelRows& rows) {
    const std::vector<std::uint8_t> bytes = rows.PlacesInOrder();
    if (bytes.empty()) return CreateColourTable();
    std::vector<PixelTriple> places;
    for (std::size_t i = 0; i + 3 <= bytes.size(); i += 3)
        places.push_back(PixelTriple{bytes[i], bytes[i + 1], bytes[i + 2]});
    return ColourTable::WithPositions(places);
}

PixelConversion::PixelConversion(PixelRows& rows, UnplacedColourRule rule)
    : rows_(rows),
      rule_(rule),
      table_(StartingTable(rows)),
      // A pixel's value never changes once given, so each block of rows
      // goes to its place in the output as soon as it is read, and only a
      // block's worth of values is ever held, whatever the size of the
      // image. At most 256 KiB plus a row, far below what a 32-bit size_t
      // holds.
      stream_(CreateIndexStream(std::int64_t(RowsPerWrite(rows.Frame()) * rows.Frame().width))) {}

ConversionSummary PixelConversion::WriteTo(ByteSink& output) {
    const FrameSize frame = rows_.Frame();
    const std::uint64_t green = FeedRows(rows_, table_, stream_, [&](IndexStream& block) {
        GiveUpWhereColoursFoundNoPlace(table_, rule_);
        WriteFrameFile(output, frame, table_, block);
    });
    return SummarizeConversion(rows_, green, table_.Unplaced());
}

void CountPixels(PixelCounts& counts, const PixelRows& rows, std::uint64_t greenPixels) {
    const FrameSize frame = rows.Frame();
    counts.pixels += std::uint64_t{frame.width} * frame.height;
    counts.green += greenPixels;
    counts.transparent += rows.TransparentPixels();
    counts.partlyTransparent += rows.PartlyTransparentPixels();
}

ConversionSummary SummarizeConversion(const PixelCounts& counts, const UnplacedColours& unplaced) {
    ConversionSummary summary;
    summary.unplacedColours = unplaced.colours;
    summary.unplacedPixels = unplaced.pixels;
    summary.partlyTransparentPixels = counts.partlyTransparent;
    summary.greenPixelsMadeTransparent = counts.green - counts.transparent;
    summary.pixels = counts.pixels;
    return summary;
}

ConversionSummary SummarizeConversion(const PixelRows& rows, std::uint64_t greenPixels,
                                      const UnplacedColours& unplaced) {
    PixelCounts counts;
    CountPixels(counts, rows, greenPixels);
    return SummarizeConversion(counts, unplaced);
}

}  // namespace vorlent
