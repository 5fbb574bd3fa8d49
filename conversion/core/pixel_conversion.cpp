#include "conversion/core/pixel_conversion.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "conversion/core/frame_file.h"
#include "conversion/core/image_errors.h"

namespace vorlent {

namespace {

// The places of a paletted source's entries, each looked up in the table at
// the entry's first pixel and then given to every pixel of that entry: one
// load a pixel instead of a colour's lookup. The places come out exactly
// as the triples' would, since the table gives a colour the same palette
// index for as long as it lives.
class EntryPlaces {
public:
    explicit EntryPlaces(std::vector<std::uint8_t> colours) : colours_(std::move(colours)) {
        // Every byte names an entry, whatever the palette's length: the
        // source refuses a pixel beyond its palette before handing it out.
        colours_.resize(3 * 256);
        for (std::size_t e = 0; e < 256; ++e) {
            green_[e] = IsPureGreen(&colours_[3 * e]) ? 1 : 0;
            anyGreen_ = anyGreen_ || green_[e] != 0;
        }
    }

    // Adds the pixels of `block`, rows of `width` entries, as pixels
    // first, first + 1, ...; returns how many of them are pure green.
    std::uint64_t Add(ColourTable& table, IndexStream& stream, std::size_t first, const EntryBlock& block,
                      std::size_t width) {
        std::uint8_t* const slots = stream.Data() + (first - stream.FirstPixel());
        std::uint64_t greenPixels = 0;
        for (std::size_t r = 0; r < block.rows; ++r) {
            const std::uint8_t* entries = block.entries + r * block.stride;
            AddRow(table, stream, first + r * width, entries, slots + r * width, width);
            if (anyGreen_) greenPixels += GreenIn(entries, width);
        }
        return greenPixels;
    }

private:
    void AddRow(ColourTable& table, IndexStream& stream, std::size_t first, const std::uint8_t* entries,
                std::uint8_t* slots, std::size_t width) {
        // A copy of its own, which no store into the stream can change, so
        // that the loop keeps it in place rather than reloading it.
        std::array<std::uint8_t, 256> indexOf = indexOf_;
        for (std::size_t x = 0; x < width;) {
            for (std::size_t at = x; at < width; ++at) slots[at] = indexOf[entries[at]];
            // A 0 is an entry not met yet, or one whose colour found no
            // place. The pixels before it have their indices; those after
            // it are given theirs again once its entry has one, since it may
            // come again among them: once for each entry at most.
            const void* unknown = std::memchr(slots + x, 0, width - x);
            if (unknown == nullptr) break;
            x = static_cast<std::size_t>(static_cast<const std::uint8_t*>(unknown) - slots);
            if (table.IsFull()) {
                // Nothing is stored any more: every 0 left stays 0, and is
                // looked up again only so that it is counted as a pixel of a
                // colour without a place, as the triples' pixels are.
                for (; x < width; ++x) {
                    if (slots[x] == 0) table.AddPixel(stream, first + x, ColourOf(entries[x]));
                }
                break;
            }
            table.AddPixel(stream, first + x, ColourOf(entries[x]));
            indexOf[entries[x]] = slots[x];
            ++x;
        }
        indexOf_ = indexOf;
    }

    std::uint32_t GreenIn(const std::uint8_t* entries, std::size_t width) const {
        std::uint32_t green = 0;
        for (std::size_t x = 0; x < width; ++x) green += green_[entries[x]];
        return green;
    }

    PixelTriple ColourOf(std::uint8_t entry) const {
        const std::uint8_t* colour = &colours_[3 * std::size_t{entry}];
        return PixelTriple{colour[0], colour[1], colour[2]};
    }

    std::vector<std::uint8_t> colours_;
    // The palette index each entry's colour has in the table; 0 until the
    // entry is met, and for good where its colour found no place.
    std::array<std::uint8_t, 256> indexOf_{};
    std::array<std::uint8_t, 256> green_{};
    bool anyGreen_ = false;
};

}  // namespace

std::uint64_t FeedRows(PixelRows& rows, ColourTable& table, IndexStream& stream,
                       const std::function<void(IndexStream&)>& takeRows) {
    const FrameSize frame = rows.Frame();
    const std::size_t width = frame.width;
    const std::size_t height = frame.height;
    const std::size_t rowsPerStream = stream.Capacity() / width;
    if (rowsPerStream == 0) throw std::length_error("index stream shorter than a row");
    std::uint64_t green = 0;
    std::optional<EntryPlaces> entryPlaces;
    if (std::vector<std::uint8_t> colours = rows.EntryColours(); !colours.empty())
        entryPlaces.emplace(std::move(colours));
    // Pixel numbers stay below 65535 x 65535 < 2^32, so they fit a 32-bit size_t.
    for (std::size_t firstRow = 0; firstRow < height;) {
        const std::size_t streamRows = std::min(rowsPerStream, height - firstRow);
        stream.Place(firstRow * width, streamRows * width);
        for (std::size_t filled = 0; filled < streamRows && entryPlaces;) {
            const EntryBlock block = rows.NextEntryRows(streamRows - filled);
            green += entryPlaces->Add(table, stream, (firstRow + filled) * width, block, width);
            filled += block.rows;
        }
        for (std::size_t filled = 0; filled < streamRows && !entryPlaces;) {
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
