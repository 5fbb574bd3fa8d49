#include "conversion/readers/tga_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "conversion/core/image_errors.h"
#include "conversion/core/little_endian.h"
#include "conversion/core/pixel_budget.h"
#include "platform/exceptions.h"

namespace vorlent {

namespace {

// The image type's low three bits say what a pixel is; bit 3 adds
// run-length coding.
constexpr std::uint32_t kMapped = 1;
constexpr std::uint32_t kTrueColour = 2;
constexpr std::uint32_t kGrey = 3;
constexpr std::uint32_t kRunLengthBit = 8;

// The descriptor byte: alpha bits, then where the first pixel stands.
constexpr std::uint32_t kAlphaBits = 0x0F;
constexpr std::uint32_t kRightToLeftBit = 0x10;
constexpr std::uint32_t kTopDownBit = 0x20;
constexpr std::uint32_t kInterleaveBits = 0xC0;

// A packet stands for 1 to 128 pixels: its first byte's low seven bits
// plus one.
constexpr std::uint64_t kMostPacketPixels = 128;
// Rows are made only from data read, and the densest data is a run of 128
// one-byte pixels in two bytes: no file can pass the budget.
static_assert(kMostPacketPixels / 2 <= kPixelsPerFileByte, "run-length data stays within the pixel budget");

// Coded data is read ahead this far at most.
constexpr std::size_t kReadAhead = 64 * 1024;

struct TgaHeader {
    std::uint32_t idLength = 0;
    std::uint32_t mapType = 0;
    std::uint32_t imageType = 0;
    std::uint32_t mapFirst = 0;
    std::uint32_t mapLength = 0;
    std::uint32_t mapEntryBits = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t depth = 0;
    std::uint32_t descriptor = 0;

    std::uint32_t Kind() const { return imageType & 7; }
    bool RunLength() const { return (imageType & kRunLengthBit) != 0; }
    std::uint32_t AlphaBits() const { return descriptor & kAlphaBits; }
};

TgaHeader FieldsOf(const std::uint8_t* h) {
    TgaHeader header;
    header.idLength = h[0];
    header.mapType = h[1];
    header.imageType = h[2];
    header.mapFirst = Get16(h + 3);
    header.mapLength = Get16(h + 5);
    header.mapEntryBits = h[7];
    // Bytes 8 to 11, where the picture stands on a screen, say nothing of
    // its pixels.
    header.width = Get16(h + 12);
    header.height = Get16(h + 14);
    header.depth = h[16];
    header.descriptor = h[17];
    return header;
}

bool IsKnownDepth(std::uint32_t kind, std::uint32_t depth) {
    switch (kind) {
        case kMapped: return depth == 8;
        case kTrueColour: return depth == 15 || depth == 16 || depth == 24 || depth == 32;
        case kGrey: return depth == 8 || depth == 16;
        default: return false;
    }
}

bool IsMapEntrySize(std::uint32_t bits) {
    return bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

// The bits of a colour of `bits` bits that its channels leave, which its
// alpha may take: a 16-bit colour's top bit, a 32-bit one's fourth byte.
std::uint32_t SpareColourBits(std::uint32_t bits) {
    return bits == 32 ? 8 : bits == 16 ? 1 : 0;
}

const char* KindName(std::uint32_t kind) {
    return kind == kMapped ? "colour-mapped" : kind == kTrueColour ? "true-colour" : "grey";
}

// The levels of a 5-bit channel, as Pillow stretches them.
constexpr std::array<std::uint8_t, 32> FiveBitLevels() {
    std::array<std::uint8_t, 32> levels{};
    for (std::uint32_t v = 0; v < 32; ++v) levels[v] = static_cast<std::uint8_t>(v * 255 / 31);
    return levels;
}

constexpr std::array<std::uint8_t, 32> kFive = FiveBitLevels();

// Reads exactly `count` bytes; a file that ends first is damaged, for the
// reason given.
void ReadOrDamaged(ByteSource& source, std::uint8_t* into, std::size_t count, const char* cause) {
    if (count == 0) return;
    try {
        source.ReadExact(into, count);
    } catch (const EInOutError& error) {
        if (error.Code() == io_code::kReadBeyondEnd) RaiseDamaged(ImageProblem::kDamagedTga, cause);
        throw;
    }
}

// What one pixel of the file holds, as the converter of a row takes it.
enum class Layout { kIndex, kGreyLevel, kGreyAndAlpha, kFiveBits, kBgr, kBgra };

Layout LayoutOf(const TgaHeader& header) {
    if (header.Kind() == kMapped) return Layout::kIndex;
    if (header.Kind() == kGrey) return header.depth == 16 ? Layout::kGreyAndAlpha : Layout::kGreyLevel;
    if (header.depth == 24) return Layout::kBgr;
    if (header.depth == 32) return Layout::kBgra;
    return Layout::kFiveBits;
}

// The colour map as indices reach it: blue, green, red and alpha for each of
// the 256 indices, and the indices it has, [first, end).
struct ColourMap {
    std::array<std::uint8_t, 256 * 4> entries{};
    std::uint32_t first = 0;
    std::uint32_t end = 0;
};

// The entries of the map's bytes that an 8-bit index can reach.
ColourMap MapOf(const TgaHeader& header, const std::vector<std::uint8_t>& bytes) {
    ColourMap map;
    map.first = std::min<std::uint32_t>(header.mapFirst, 256);
    map.end = std::min<std::uint32_t>(header.mapFirst + header.mapLength, 256);
    const std::uint32_t entryBytes = (header.mapEntryBits + 7) / 8;
    const bool topBitAlpha = header.mapEntryBits == 16 && header.AlphaBits() == 1;
    for (std::uint32_t index = map.first; index < map.end; ++index) {
        const std::uint8_t* entry = bytes.data() + std::size_t{index - header.mapFirst} * entryBytes;
        std::uint8_t* colour = map.entries.data() + 4 * index;
        if (entryBytes == 2) {
            const std::uint32_t value = Get16(entry);
            colour[0] = kFive[value & 31];
            colour[1] = kFive[(value >> 5) & 31];
            colour[2] = kFive[(value >> 10) & 31];
            colour[3] = !topBitAlpha || (value & 0x8000) != 0 ? 0xFF : 0;
        } else {
            std::memcpy(colour, entry, 3);
            colour[3] = entryBytes == 4 ? entry[3] : 0xFF;
        }
    }
    return map;
}

// The coded data of a run-length coded picture, a packet at a time, into
// rows of the file's pixels: a packet that reaches past a row's end goes on
// in the next row.
class PacketDecoder {
public:
    PacketDecoder(ByteSource& source, std::size_t pixelBytes, std::uint64_t pixels)
        : source_(source), pixelBytes_(pixelBytes), uncovered_(pixels) {}

    // Fills the `count` pixels at `out`.
    void Decode(std::uint8_t* out, std::size_t count) {
        while (count > 0) {
            if (packetLeft_ == 0) StartPacket();
            const std::size_t pixels = static_cast<std::size_t>(std::min<std::uint64_t>(packetLeft_, count));
            if (run_) {
                if (payloadLeft_ > 0) Take(runPixel_, pixelBytes_);
                for (std::size_t p = 0; p < pixels; ++p, out += pixelBytes_) std::memcpy(out, runPixel_, pixelBytes_);
            } else {
                Take(out, pixels * pixelBytes_);
                out += pixels * pixelBytes_;
            }
            packetLeft_ -= pixels;
            count -= pixels;
        }
    }

private:
    void StartPacket() {
        std::uint8_t first = 0;
        Take(&first, 1);
        // A packet past the picture's last pixel is cut there: its pixels
        // beyond it are never read.
        packetLeft_ = std::min<std::uint64_t>((first & 0x7Fu) + 1u, uncovered_);
        uncovered_ -= packetLeft_;
        run_ = (first & 0x80) != 0;
        payloadLeft_ = run_ ? pixelBytes_ : packetLeft_ * pixelBytes_;
    }

    // The next `count` coded bytes, which the current packet's payload or
    // the next packet's first byte needs: within what is left to read.
    void Take(std::uint8_t* into, std::size_t count) {
        while (count > 0) {
            if (at_ == buffer_.size()) Refill();
            const std::size_t taken = std::min(count, buffer_.size() - at_);
            std::memcpy(into, buffer_.data() + at_, taken);
            at_ += taken;
            into += taken;
            count -= taken;
            const std::uint64_t paid = std::min<std::uint64_t>(taken, payloadLeft_);
            payloadLeft_ -= paid;
        }
    }

    // Reads no more than the data left must hold at the least: what the
    // current packet still carries, and a packet of 128 pixels for every
    // 128 pixels (or fewer) no packet has reached yet. A whole file has
    // that much; what lies past its data is never read.
    void Refill() {
        const std::uint64_t packets = (uncovered_ + kMostPacketPixels - 1) / kMostPacketPixels;
        const std::uint64_t least = payloadLeft_ + packets * (1 + pixelBytes_);
        // At most kReadAhead: fits any size_t.
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(least, kReadAhead));
        buffer_.resize(count);
        ReadOrDamaged(source_, buffer_.data(), count, "the run-length data ends before the picture's last pixel");
        at_ = 0;
    }

    ByteSource& source_;
    std::size_t pixelBytes_;
    std::uint64_t uncovered_;  // pixels no packet has reached yet
    std::uint64_t packetLeft_ = 0;
    bool run_ = false;
    std::uint64_t payloadLeft_ = 0;  // bytes of the current packet not yet taken
    std::uint8_t runPixel_[4] = {};
    std::vector<std::uint8_t> buffer_;
    std::size_t at_ = 0;
};

class TgaRows : public PixelRows {
public:
    TgaRows(ByteSource& source, const TgaHeader& header, const AlphaRule& alpha, const ColourMap& map)
        : source_(source),
          layout_(LayoutOf(header)),
          pixelBytes_((header.depth + 7) / 8),
          // At most 65535 x 4 bytes.
          fileRowBytes_(std::size_t{header.width} * pixelBytes_),
          rowBytes_(std::size_t{header.width} * 3),
          rowsPerBlock_(std::min<std::size_t>(RowsPerBlock(std::max(fileRowBytes_, rowBytes_)), header.height)),
          fileRows_(rowsPerBlock_ * fileRowBytes_),
          triples_(rowsPerBlock_ * rowBytes_),
          rightToLeft_((header.descriptor & kRightToLeftBit) != 0),
          topBitAlpha_(header.depth == 16 && header.AlphaBits() == 1),
          alpha_(alpha),
          map_(map) {
        frame_.width = static_cast<std::uint16_t>(header.width);
        frame_.height = static_cast<std::uint16_t>(header.height);
        frame_.rowsBottomUp = (header.descriptor & kTopDownBit) == 0;
        if (header.RunLength()) {
            packets_ =
                std::make_unique<PacketDecoder>(source, pixelBytes_, std::uint64_t{header.width} * header.height);
        }
    }

    FrameSize Frame() const override { return frame_; }
    std::uint64_t PartlyTransparentPixels() const override { return partlyTransparent_; }
    std::uint64_t TransparentPixels() const override { return transparent_; }

    RowBlock NextRows(std::size_t most) override {
        const std::size_t rows = std::min(most, rowsPerBlock_);
        if (packets_) {
            packets_->Decode(fileRows_.data(), rows * frame_.width);
        } else {
            ReadOrDamaged(source_, fileRows_.data(), rows * fileRowBytes_,
                          "the pixel data ends before the picture's last row");
        }
        for (std::size_t r = 0; r < rows; ++r) {
            std::uint8_t* out = triples_.data() + r * rowBytes_;
            ConvertRow(fileRows_.data() + r * fileRowBytes_, out);
            if (rightToLeft_) Mirror(out);
        }
        return RowBlock{triples_.data(), rowBytes_, rows};
    }

private:
    void ConvertRow(const std::uint8_t* in, std::uint8_t* out) {
        const std::size_t width = frame_.width;
        // A copy of its own, which no store through `out` can change.
        const AlphaRule rule = alpha_;
        std::uint64_t partly = 0;
        std::uint64_t transparent = 0;
        const auto store = [&](std::uint8_t* triple, std::uint8_t blue, std::uint8_t green, std::uint8_t red,
                               std::uint8_t alpha) {
            partly += StoreDecided(triple, blue, green, red, alpha, rule);
            transparent += static_cast<std::uint32_t>(rule.MakesTransparent(alpha));
        };
        switch (layout_) {
            case Layout::kIndex:
                for (std::size_t x = 0; x < width; ++x, out += 3) {
                    const std::uint32_t index = in[x];
                    if (index < map_.first || index >= map_.end) RaiseBeyondMap(index);
                    const std::uint8_t* entry = map_.entries.data() + 4 * index;
                    store(out, entry[0], entry[1], entry[2], entry[3]);
                }
                break;
            case Layout::kGreyLevel:
                for (std::size_t x = 0; x < width; ++x, out += 3) out[0] = out[1] = out[2] = in[x];
                break;
            case Layout::kGreyAndAlpha:
                for (std::size_t x = 0; x < width; ++x, out += 3, in += 2) store(out, in[0], in[0], in[0], in[1]);
                break;
            case Layout::kFiveBits:
                for (std::size_t x = 0; x < width; ++x, out += 3, in += 2) {
                    const std::uint32_t value = Get16(in);
                    const std::uint8_t alpha = !topBitAlpha_ || (value & 0x8000) != 0 ? 0xFF : 0;
                    store(out, kFive[value & 31], kFive[(value >> 5) & 31], kFive[(value >> 10) & 31], alpha);
                }
                break;
            case Layout::kBgr: std::memcpy(out, in, width * 3); break;
            case Layout::kBgra:
                for (std::size_t x = 0; x < width; ++x, out += 3, in += 4) store(out, in[0], in[1], in[2], in[3]);
                break;
        }
        partlyTransparent_ += partly;
        transparent_ += transparent;
    }

    [[noreturn]] void RaiseBeyondMap(std::uint32_t index) const {
        const std::string entries =
            map_.first < map_.end ? "entries " + std::to_string(map_.first) + " to " + std::to_string(map_.end - 1)
                                  : "no entry an 8-bit index reaches";
        RaiseDamaged(ImageProblem::kDamagedTga,
                     "colour index " + std::to_string(index) + " outside the colour map, which has " + entries);
    }

    // A row stored from its right end, turned to go from its left.
    void Mirror(std::uint8_t* row) const {
        std::uint8_t* left = row;
        std::uint8_t* right = row + rowBytes_ - 3;
        for (; left < right; left += 3, right -= 3) {
            std::swap_ranges(left, left + 3, right);
        }
    }

    ByteSource& source_;
    FrameSize frame_;
    Layout layout_;
    std::size_t pixelBytes_;
    std::size_t fileRowBytes_;
    std::size_t rowBytes_;
    std::size_t rowsPerBlock_;
    std::vector<std::uint8_t> fileRows_;  // a block of rows as the file's pixels
    std::vector<std::uint8_t> triples_;
    bool rightToLeft_;
    bool topBitAlpha_;
    AlphaRule alpha_;
    ColourMap map_;
    std::unique_ptr<PacketDecoder> packets_;  // for a run-length coded picture
    std::uint64_t partlyTransparent_ = 0;
    std::uint64_t transparent_ = 0;
};

}  // namespace

std::string TgaHeaderFault(const std::uint8_t* header) {
    const TgaHeader h = FieldsOf(header);
    const std::uint32_t kind = h.Kind();
    if (h.mapType > 1) return "a colour-map type of " + std::to_string(h.mapType) + ", not 0 or 1";
    if (kind < kMapped || kind > kGrey || (h.imageType & ~(7u | kRunLengthBit)) != 0)
        return "image type " + std::to_string(h.imageType) + ", which this program does not read";
    if (kind == kMapped && h.mapType == 0) return "a colour-mapped image without a colour map";
    if (kind == kGrey && h.mapType == 1) return "a grey image with a colour map";
    if (h.mapType == 1 && h.mapLength == 0) return "a colour map of no entries";
    if (h.mapType == 1 && !IsMapEntrySize(h.mapEntryBits))
        return "colour-map entries of " + std::to_string(h.mapEntryBits) + " bits";
    if (h.mapType == 0 && (h.mapFirst != 0 || h.mapLength != 0))
        return "the fields of a colour map in an image without one";
    if (!IsKnownDepth(kind, h.depth))
        return std::to_string(h.depth) + " bits per pixel in a " + KindName(kind) + " image";
    if (h.width == 0 || h.height == 0)
        return "a picture of " + std::to_string(h.width) + " x " + std::to_string(h.height) + " pixels";
    if ((h.descriptor & kInterleaveBits) != 0)
        return "descriptor bits 6 and 7 set: interleaved rows, which this program does not read";
    const std::uint32_t colourBits = kind == kMapped ? h.mapEntryBits : h.depth;
    const std::uint32_t spare = kind == kGrey ? (h.depth == 16 ? 8 : 0) : SpareColourBits(colourBits);
    if (h.AlphaBits() > spare) {
        return std::to_string(h.AlphaBits()) + (h.AlphaBits() == 1 ? " alpha bit in " : " alpha bits in ") +
               (kind == kMapped ? "colour-map entries" : "pixels") + " of " + std::to_string(colourBits) + " bits";
    }
    return {};
}

std::unique_ptr<PixelRows> OpenTga(ByteSource& source, const AlphaRule& alpha) {
    std::uint8_t header[kTgaHeaderSize];
    ReadOrDamaged(source, header, sizeof header, "shorter than the 18 bytes of a TGA header");
    const std::string fault = TgaHeaderFault(header);
    if (!fault.empty()) RaiseDamaged(ImageProblem::kDamagedTga, fault);
    const TgaHeader fields = FieldsOf(header);
    // Read, not passed over: a file that ends in it is cut off there.
    std::uint8_t id[255];
    ReadOrDamaged(source, id, fields.idLength, "the file ends in its image ID");
    // At most 65535 entries of 4 bytes. A true-colour picture's map is
    // read and dropped.
    std::vector<std::uint8_t> mapBytes(
        fields.mapType == 1 ? std::size_t{fields.mapLength} * ((fields.mapEntryBits + 7) / 8) : 0);
    ReadOrDamaged(source, mapBytes.data(), mapBytes.size(), "the file ends in its colour map");
    ColourMap map;
    if (fields.Kind() == kMapped) map = MapOf(fields, mapBytes);
    return std::make_unique<TgaRows>(source, fields, alpha, map);
}

}  // namespace vorlent
