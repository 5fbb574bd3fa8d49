#include "conversion/sprite/sprite_reader.h"

#include <algorithm>
#include <cstring>

#include "conversion/core/frame_file.h"
#include "conversion/core/image_errors.h"
#include "conversion/core/little_endian.h"
#include "conversion/core/pixel_budget.h"
#include "conversion/core/pure_green.h"
#include "platform/exceptions.h"

namespace vorlent {

namespace {

constexpr std::size_t kHeadSize = 24;
constexpr std::size_t kFrameEntrySize = 12;
constexpr std::size_t kCycleEntrySize = 4;
constexpr std::size_t kPaletteSize = 256 * 4;
constexpr std::uint32_t kStoredAsIs = 0x80000000u;
constexpr std::size_t kChunk = 64 * 1024;

// Reads `count` bytes on: a file that ends before them is refused as
// `problem` (a damaged sprite, or none at all), not as a read the user
// asked for beyond an end.
void ReadOn(ByteSource& source, void* buffer, std::size_t count, ImageProblem problem = ImageProblem::kDamagedSprite) {
    try {
        source.ReadExact(buffer, count);
    } catch (const EInOutError& error) {
        if (error.Code() == io_code::kReadBeyondEnd) throw EUnreadableImage(problem);
        throw;
    }
}

// A position beyond the end is taken; the read after it refuses.
void ReadAt(ByteSource& source, std::uint64_t offset, void* buffer, std::size_t count) {
    source.Seek(static_cast<std::int64_t>(offset));
    ReadOn(source, buffer, count);
}

// Hands out a frame's pixels row by row, whatever pieces they come in.
class RowCollector {
public:
    RowCollector(std::uint16_t width, std::uint16_t height, const std::function<void(const std::uint8_t*)>& row)
        : row_(width), rowsLeft_(height), onRow_(row) {}

    std::uint64_t PixelsLeft() const { return row_.empty() ? 0 : std::uint64_t{rowsLeft_} * row_.size() - filled_; }

    // `count` pixels of `index`; more than are left is a damaged frame.
    void Repeat(std::uint8_t index, std::uint64_t count) {
        if (count > PixelsLeft()) RaiseDamaged(ImageProblem::kDamagedSprite);
        while (count > 0) {
            const std::size_t now = static_cast<std::size_t>(std::min<std::uint64_t>(count, row_.size() - filled_));
            std::memset(row_.data() + filled_, index, now);
            Advance(now);
            count -= now;
        }
    }

    void Copy(const std::uint8_t* bytes, std::size_t count) {
        if (count > PixelsLeft()) RaiseDamaged(ImageProblem::kDamagedSprite);
        while (count > 0) {
            const std::size_t now = std::min(count, row_.size() - filled_);
            std::memcpy(row_.data() + filled_, bytes, now);
            Advance(now);
            bytes += now;
            count -= now;
        }
    }

private:
    void Advance(std::size_t count) {
        filled_ += count;
        if (filled_ == row_.size()) {
            onRow_(row_.data());
            filled_ = 0;
            --rowsLeft_;
        }
    }

    std::vector<std::uint8_t> row_;
    std::uint32_t rowsLeft_;
    std::size_t filled_ = 0;
    const std::function<void(const std::uint8_t*)>& onRow_;
};

void DecodeStoredAsIs(ByteSource& source, RowCollector& rows) {
    std::vector<std::uint8_t> chunk(kChunk);
    while (rows.PixelsLeft() > 0) {
        const std::size_t now = static_cast<std::size_t>(std::min<std::uint64_t>(rows.PixelsLeft(), kChunk));
        ReadOn(source, chunk.data(), now);
        rows.Copy(chunk.data(), now);
    }
}

// The data's length is nowhere stored, and the file may end right after it,
// so no read may ask for more than the frame can still need: a pair of
// bytes gives at most 256 pixels, so the pixels left need at least one
// byte for every 128 of them.
void DecodeRunLength(ByteSource& source, std::uint8_t compressedIndex, RowCollector& rows) {
    std::vector<std::uint8_t> chunk(kChunk);
    while (rows.PixelsLeft() > 0) {
        const std::size_t now =
            static_cast<std::size_t>(std::min<std::uint64_t>((rows.PixelsLeft() + 127) / 128, kChunk));
        ReadOn(source, chunk.data(), now);
        std::size_t i = 0;
        while (i < now) {
            const std::uint8_t* literals = chunk.data() + i;
            const std::size_t runStart = static_cast<std::size_t>(
                std::find(chunk.data() + i, chunk.data() + now, compressedIndex) - chunk.data());
            rows.Copy(literals, runStart - i);
            i = runStart;
            if (i == now) break;
            std::uint8_t count = 0;
            if (i + 1 < now) {
                count = chunk[i + 1];
            } else {
                // The count is the next byte in the file, and the frame
                // still needs at least that one.
                ReadOn(source, &count, 1);
            }
            rows.Repeat(compressedIndex, std::uint64_t{count} + 1);
            i += 2;
        }
    }
}

}  // namespace

bool StartsAsSpriteFile(const std::string& start) {
    return start.compare(0, 8, kSpriteSignature) == 0;
}

SpriteFile ReadSpriteFile(ByteSource& source) {
    std::uint8_t head[kHeadSize];
    // Too short for the head: no sprite at all.
    source.Seek(0);
    ReadOn(source, head, sizeof head, ImageProblem::kNotASprite);
    if (std::memcmp(head, kSpriteSignature, 8) != 0) throw EUnreadableImage(ImageProblem::kNotASprite);

    SpriteFile sprite;
    const std::uint32_t frameCount = Get16(head + 8);
    const std::uint32_t cycleCount = head[10];
    sprite.compressedIndex = head[11];
    const std::uint64_t frameEntries = Get32(head + 12);
    const std::uint64_t palette = Get32(head + 16);
    const std::uint64_t lookup = Get32(head + 20);

    // At most 65535 entries of 12 bytes and 255 of 4: a few hundred KiB.
    std::vector<std::uint8_t> entries(frameCount * kFrameEntrySize + cycleCount * kCycleEntrySize);
    ReadAt(source, frameEntries, entries.data(), entries.size());
    for (std::uint32_t f = 0; f < frameCount; ++f) {
        const std::uint8_t* e = entries.data() + f * kFrameEntrySize;
        SpriteFrame frame;
        frame.width = static_cast<std::uint16_t>(Get16(e));
        frame.height = static_cast<std::uint16_t>(Get16(e + 2));
        frame.centreX = static_cast<std::int16_t>(Get16(e + 4));
        frame.centreY = static_cast<std::int16_t>(Get16(e + 6));
        frame.dataOffset = Get32(e + 8) & ~kStoredAsIs;
        frame.runLengthCoded = (Get32(e + 8) & kStoredAsIs) == 0;
        sprite.frames.push_back(frame);
    }
    std::uint32_t lookupEntries = 0;
    for (std::uint32_t c = 0; c < cycleCount; ++c) {
        const std::uint8_t* e = entries.data() + frameCount * kFrameEntrySize + c * kCycleEntrySize;
        SpriteCycle cycle;
        cycle.frameCount = static_cast<std::uint16_t>(Get16(e));
        cycle.firstLookup = static_cast<std::uint16_t>(Get16(e + 2));
        lookupEntries = std::max<std::uint32_t>(lookupEntries, std::uint32_t{cycle.firstLookup} + cycle.frameCount);
        sprite.cycles.push_back(cycle);
    }

    std::uint8_t colours[kPaletteSize];
    ReadAt(source, palette, colours, sizeof colours);
    for (std::size_t v = 0; v < sprite.palette.size(); ++v) {
        sprite.palette[v] = SpriteColour{colours[4 * v + 2], colours[4 * v + 1], colours[4 * v]};
        const SpriteColour& c = sprite.palette[v];
        if (sprite.transparentIndex < 0 && IsPureGreen(c.red, c.green, c.blue)) {
            sprite.transparentIndex = static_cast<int>(v);
        }
    }

    // At most 2 x 65535 entries: what the cycles' 16-bit fields can reach.
    std::vector<std::uint8_t> indices(std::size_t{lookupEntries} * 2);
    if (!indices.empty()) ReadAt(source, lookup, indices.data(), indices.size());
    for (std::uint32_t i = 0; i < lookupEntries; ++i) {
        const std::uint32_t frame = Get16(indices.data() + 2 * i);
        if (frame >= frameCount) RaiseDamaged(ImageProblem::kDamagedSprite);
        sprite.lookup.push_back(static_cast<std::uint16_t>(frame));
    }
    return sprite;
}

std::uint64_t SpritePixels(const SpriteFile& sprite) {
    std::uint64_t pixels = 0;
    // At most 65535 frames of 65535 x 65535: below 2^48.
    for (const SpriteFrame& frame : sprite.frames) pixels += std::uint64_t{frame.width} * frame.height;
    return pixels;
}

void CheckSpritePixelBudget(const SpriteFile& sprite, std::uint64_t fileBytes) {
    const std::uint64_t pixels = SpritePixels(sprite);
    if (WithinPixelBudget(pixels, fileBytes)) return;
    throw EUnreadableImage(ImageProblem::kTooManyPixels, "its frames hold " + std::to_string(pixels) +
                                                             " pixels, more than 256 for each of its " +
                                                             std::to_string(fileBytes) + " bytes");
}

void DecodeSpriteFrame(ByteSource& source, const SpriteFile& sprite, std::size_t frame,
                       const std::function<void(const std::uint8_t* row)>& row) {
    const SpriteFrame& entry = sprite.frames.at(frame);
    RowCollector rows(entry.width, entry.height, row);
    if (rows.PixelsLeft() == 0) return;
    source.Seek(entry.dataOffset);
    if (entry.runLengthCoded) {
        DecodeRunLength(source, sprite.compressedIndex, rows);
    } else {
        DecodeStoredAsIs(source, rows);
    }
}

}  // namespace vorlent
