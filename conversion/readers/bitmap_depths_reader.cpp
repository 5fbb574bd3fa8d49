#include "conversion/readers/bitmap_depths_reader.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "conversion/core/image_errors.h"
#include "conversion/core/little_endian.h"
#include "conversion/readers/bitmap_rle_reader.h"
#include "platform/exceptions.h"

namespace vorlent {

namespace {

constexpr std::uint32_t kLargestInfoHeader = 124;
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRunLength8 = 1;
constexpr std::uint32_t kRunLength4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kJpeg = 4;
constexpr std::uint32_t kPng = 5;
constexpr std::uint32_t kAlphaBitFields = 6;

[[noreturn]] void Unsupported(const std::string& cause = std::string()) {
    throw EUnreadableImage(ImageProblem::kUnsupportedBitmap, cause);
}

// The cause for a compression this reader does not take at this depth.
std::string UnreadCompression(std::uint32_t compression, std::uint32_t bitsPerPixel) {
    if (compression == kJpeg) return "a JPEG image inside";
    if (compression == kPng) return "a PNG image inside";
    const char* names[] = {"none", "RLE8", "RLE4", "bit fields"};
    const std::string name = compression < 4 ? names[compression] : std::to_string(compression);
    return "compression " + name + " at " + std::to_string(bitsPerPixel) + " bits per pixel";
}

bool IsKnownInfoHeader(std::uint32_t size) {
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// One colour channel of a 16- or 32-bit pixel, found by its mask.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int drop = 0;  // low bits beyond the top 8 of a wide run
    // The kept bits stretched to 0..255, rounded; all 0 for an empty mask.
    std::array<std::uint8_t, 256> scaled{};

    std::uint8_t Of(std::uint32_t pixel) const { return scaled[((pixel & mask) >> shift) >> drop]; }
};

Channel ChannelOf(std::uint32_t mask, std::uint32_t bitsPerPixel) {
    Channel channel;
    channel.mask = mask;
    if (mask == 0) return channel;
    if (bitsPerPixel < 32 && (mask >> bitsPerPixel) != 0)
        RaiseDamaged(ImageProblem::kDamagedBitmap, "a colour mask beyond the pixel's bits");
    while (((mask >> channel.shift) & 1) == 0) ++channel.shift;
    const std::uint32_t run = mask >> channel.shift;
    if ((run & (run + 1)) != 0) RaiseDamaged(ImageProblem::kDamagedBitmap, "a colour mask that is not one run of bits");
    int bits = 0;
    while (bits < 32 && ((run >> bits) & 1) != 0) ++bits;
    channel.drop = bits > 8 ? bits - 8 : 0;
    const std::uint32_t most = (std::uint32_t{1} << (bits - channel.drop)) - 1;
    for (std::uint32_t value = 0; value <= most; ++value) {
        channel.scaled[value] = static_cast<std::uint8_t>((value * 255 + most / 2) / most);
    }
    return channel;
}

// The triples of the pixels in each value of a byte, for a paletted
// bitmap of `kBits` bits a pixel: one copy a byte instead of a shift, a
// check and three stores a pixel. Each entry is padded to whole words so
// that the copy has one fixed size; the padding lands where the next
// byte's triples go, or in the slack at the end of the triples.
template <std::uint32_t kBits>
struct ByteTable {
    static constexpr std::size_t kPixels = 8 / kBits;
    static constexpr std::size_t kBytes = 3 * kPixels;
    static constexpr std::size_t kCopied = (kBytes + 3) / 4 * 4;
    std::vector<std::uint8_t> triples = std::vector<std::uint8_t>(256 * kCopied);
    // Whether every pixel of the byte names an entry of the palette.
    std::array<bool, 256> named{};
};

// `palette` holds blue, green, red and an unused byte an entry.
template <std::uint32_t kBits>
ByteTable<kBits> MakeByteTable(const std::vector<std::uint8_t>& palette) {
    using Table = ByteTable<kBits>;
    Table table;
    const std::size_t entries = palette.size() / 4;
    for (std::size_t value = 0; value < 256; ++value) {
        bool named = true;
        for (std::size_t p = 0; p < Table::kPixels; ++p) {
            const std::size_t index = (value >> (8 - kBits * (p + 1))) & ((1u << kBits) - 1);
            named = named && index < entries;
            if (index >= entries) continue;
            std::memcpy(&table.triples[value * Table::kCopied + 3 * p], &palette[4 * index], 3);
        }
        table.named[value] = named;
    }
    return table;
}

// The triples of `bytes` whole bytes of a row; false where a pixel among
// them lies beyond the palette.
template <std::uint32_t kBits>
bool ExpandWholeBytes(const ByteTable<kBits>& table, const std::uint8_t* row, std::uint8_t* out, std::size_t bytes) {
    using Table = ByteTable<kBits>;
    bool named = true;
    for (std::size_t i = 0; i < bytes; ++i, out += Table::kBytes) {
        std::memcpy(out, &table.triples[std::size_t{row[i]} * Table::kCopied], Table::kCopied);
        named &= table.named[row[i]];
    }
    return named;
}

// The entry numbers of the pixels in each value of a byte, for `kBits`
// bits a pixel, made by the compiler.
template <std::uint32_t kBits>
struct EntriesOfEachByte {
    static constexpr std::size_t kPixels = 8 / kBits;
    std::uint8_t entries[256 * kPixels] = {};

    constexpr EntriesOfEachByte() {
        for (std::size_t value = 0; value < 256; ++value) {
            for (std::size_t p = 0; p < kPixels; ++p) {
                // Pixels fill each byte from its top bits down.
                entries[value * kPixels + p] =
                    static_cast<std::uint8_t>((value >> (8 - kBits * (p + 1))) & ((1u << kBits) - 1));
            }
        }
    }
};

class DepthBitmapRows : public PixelRows {
public:
    DepthBitmapRows(ByteSource& source, const FrameSize& frame, std::uint32_t bitsPerPixel)
        : source_(source),
          frame_(frame),
          bitsPerPixel_(bitsPerPixel),
          // At most 65535 x 32 bits = 262140 bytes a row, rounded up to 4 bytes.
          usedBytes_((std::size_t{frame.width} * bitsPerPixel + 7) / 8),
          stride_((std::size_t{frame.width} * bitsPerPixel + 31) / 32 * 4),
          // A row block of file bytes or of triples, whichever is more: a
          // bitmap of few bits a pixel makes many more triples than it reads.
          rowsPerBlock_(
              std::min<std::size_t>(RowsPerBlock(std::max(stride_, std::size_t{frame.width} * 3)), frame.height)),
          raw_(rowsPerBlock_ * stride_),
          // The last row's last whole byte may copy up to 3 bytes of
          // padding beyond it (ByteTable).
          triples_(rowsPerBlock_ * frame.width * 3 + 3) {}

    std::array<Channel, 4> channels;  // red, green, blue, alpha
    bool hasAlpha = false;
    AlphaRule alphaRule;
    std::vector<std::uint8_t> palette;  // blue, green, red, unused per entry

    FrameSize Frame() const override { return frame_; }
    std::uint64_t PartlyTransparentPixels() const override { return partlyTransparent_; }
    std::uint64_t TransparentPixels() const override { return transparent_; }

    RowBlock NextRows(std::size_t most) override {
        if (blockHanded_ == blockRows_) ReadBlock(false);
        const std::size_t rows = std::min(most, blockRows_ - blockHanded_);
        const std::size_t rowBytes = std::size_t{frame_.width} * 3;
        const RowBlock handed{triples_.data() + blockHanded_ * rowBytes, rowBytes, rows};
        blockHanded_ += rows;
        return handed;
    }

    std::vector<std::uint8_t> EntryColours() const override { return PaletteColours(palette); }

    EntryBlock NextEntryRows(std::size_t most) override {
        if (bitsPerPixel_ > 8) return PixelRows::NextEntryRows(most);
        if (blockHanded_ == blockRows_) ReadBlock(true);
        const std::size_t rows = std::min(most, blockRows_ - blockHanded_);
        // An 8-bit row is its entries already; the others are spread out
        // into the triples' room, a byte a pixel.
        const EntryBlock handed = bitsPerPixel_ == 8
                                      ? EntryBlock{raw_.data() + blockHanded_ * stride_, stride_, rows}
                                      : EntryBlock{triples_.data() + blockHanded_ * frame_.width, frame_.width, rows};
        blockHanded_ += rows;
        return handed;
    }

private:
    void ReadBlock(bool asEntries) {
        const std::size_t rows = std::min(rowsPerBlock_, std::size_t{frame_.height} - rowsRead_);
        const bool holdsLastRow = rowsRead_ + rows == frame_.height;
        // The last row's padding need not be in the file.
        source_.ReadExact(raw_.data(), rows * stride_ - (holdsLastRow ? stride_ - usedBytes_ : 0));
        const std::size_t rowBytes = std::size_t{frame_.width} * (asEntries ? 1 : 3);
        for (std::size_t r = 0; r < rows; ++r) {
            if (asEntries) {
                SpreadEntries(raw_.data() + r * stride_, triples_.data() + r * rowBytes);
            } else {
                ConvertRow(raw_.data() + r * stride_, triples_.data() + r * rowBytes);
            }
        }
        rowsRead_ += rows;
        blockRows_ = rows;
        blockHanded_ = 0;
    }

    // A paletted row's entry numbers, a byte a pixel, at `out` (an 8-bit row
    // stays where it is); refuses a pixel beyond the palette.
    void SpreadEntries(const std::uint8_t* row, std::uint8_t* out) {
        const std::size_t width = frame_.width;
        const std::uint8_t* entries = out;
        if (bitsPerPixel_ == 8) {
            entries = row;
        } else {
            const std::size_t perByte = 8 / bitsPerPixel_;
            const std::size_t whole = width / perByte;
            if (bitsPerPixel_ == 4) {
                SpreadWholeBytes<4>(row, out, whole);
            } else {
                SpreadWholeBytes<1>(row, out, whole);
            }
            const std::uint32_t valueMask = (1u << bitsPerPixel_) - 1;
            for (std::size_t x = whole * perByte; x < width; ++x) {
                const std::size_t bit = x * bitsPerPixel_;
                out[x] = static_cast<std::uint8_t>((row[bit / 8] >> (8 - bitsPerPixel_ - bit % 8)) & valueMask);
            }
        }
        if (palette.size() / 4 < (std::size_t{1} << bitsPerPixel_)) CheckEntriesInPalette(entries, width, palette);
    }

    // One copy of a fixed size a byte, from a table of the entries in each
    // value of a byte.
    template <std::uint32_t kBits>
    static void SpreadWholeBytes(const std::uint8_t* row, std::uint8_t* out, std::size_t bytes) {
        constexpr std::size_t kPixels = 8 / kBits;
        static constexpr EntriesOfEachByte<kBits> kTable{};
        for (std::size_t i = 0; i < bytes; ++i, out += kPixels) {
            std::memcpy(out, &kTable.entries[std::size_t{row[i]} * kPixels], kPixels);
        }
    }

    void ConvertRow(const std::uint8_t* row, std::uint8_t* out) {
        const std::size_t width = frame_.width;
        if (bitsPerPixel_ <= 8) {
            // Whole bytes of the row a table's entry at a time; the pixels
            // of a last byte the row fills only in part one by one below.
            const std::size_t whole = width / (8 / bitsPerPixel_);
            // Each table is made once the palette is known, at the first row.
            bool named = true;
            switch (bitsPerPixel_) {
                case 8:
                    if (!table8_) table8_ = MakeByteTable<8>(palette);
                    named = ExpandWholeBytes(*table8_, row, out, whole);
                    break;
                case 4:
                    if (!table4_) table4_ = MakeByteTable<4>(palette);
                    named = ExpandWholeBytes(*table4_, row, out, whole);
                    break;
                default:
                    if (!table1_) table1_ = MakeByteTable<1>(palette);
                    named = ExpandWholeBytes(*table1_, row, out, whole);
                    break;
            }
            if (!named) RaiseDamaged(ImageProblem::kDamagedBitmap, "a pixel names a colour beyond the palette");
            const std::size_t done = whole * (8 / bitsPerPixel_);
            out += 3 * done;
            const std::size_t entries = palette.size() / 4;
            const std::uint32_t valueMask = (1u << bitsPerPixel_) - 1;
            for (std::size_t x = done; x < width; ++x, out += 3) {
                // Pixels fill each byte from its top bits down.
                const std::size_t bit = x * bitsPerPixel_;
                const std::uint32_t index = (row[bit / 8] >> (8 - bitsPerPixel_ - bit % 8)) & valueMask;
                if (index >= entries)
                    RaiseDamaged(ImageProblem::kDamagedBitmap, "a pixel names a colour beyond the palette");
                const std::uint8_t* entry = palette.data() + 4 * index;
                out[0] = entry[0];
                out[1] = entry[1];
                out[2] = entry[2];
            }
            return;
        }
        // A copy of its own, which no store through `out` can change.
        const AlphaRule rule = alphaRule;
        std::uint64_t partly = 0;
        std::uint64_t transparent = 0;
        if (bitsPerPixel_ == 32 && IsPlainBgr()) {
            // The common layout, blue, green, red and a fourth byte, needs no
            // masks: four pixels at a time, as words, their first three bytes
            // packed into three words.
            std::size_t x = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            // Where the machine's words are little-endian, as the file's are,
            // a word is loaded and stored whole. A blend takes each byte on
            // its own, below.
            for (; !rule.blend && width - x >= 4; x += 4, out += 12, row += 16) {
                std::uint32_t p[4];
                std::memcpy(p, row, sizeof p);
                for (std::uint32_t& pixel : p) {
                    const std::uint32_t alpha = hasAlpha ? pixel >> 24 : 0xFF;
                    partly += static_cast<std::uint32_t>(alpha != 0) & static_cast<std::uint32_t>(alpha != 0xFF);
                    const bool madeTransparent = alpha < rule.threshold;
                    transparent += static_cast<std::uint32_t>(madeTransparent);
                    pixel = madeTransparent ? 0x00FF00u : pixel;  // pure green: blue and red 0
                }
                // Word by word: stored as one piece, the three words would go
                // through memory, and a load across two of them stalls.
                const std::uint32_t first = (p[0] & 0xFFFFFF) | p[1] << 24;
                const std::uint32_t second = (p[1] >> 8 & 0xFFFF) | p[2] << 16;
                const std::uint32_t third = (p[2] >> 16 & 0xFF) | p[3] << 8;
                std::memcpy(out, &first, 4);
                std::memcpy(out + 4, &second, 4);
                std::memcpy(out + 8, &third, 4);
            }
#endif
            for (; x < width; ++x, out += 3, row += 4) {
                const std::uint8_t alpha = hasAlpha ? row[3] : 0xFF;
                partly += StoreDecided(out, row[0], row[1], row[2], alpha, rule);
                transparent += static_cast<std::uint32_t>(rule.MakesTransparent(alpha));
            }
        } else if (bitsPerPixel_ == 16 && !hasAlpha) {
            // Without alpha a 16-bit pixel's triple depends on the pixel
            // alone: one copy from a table of every pixel value, made at the
            // first row, instead of three channels' masks and scales. Four
            // bytes are copied; the fourth lands where the next triple goes,
            // or in the slack at the end of the triples.
            if (triplesOf16_.empty()) MakeTriplesOf16(rule);
            const std::uint8_t* table = triplesOf16_.data();
            for (std::size_t x = 0; x < width; ++x, out += 3) {
                std::memcpy(out, table + 4 * std::size_t{Get16(row + 2 * x)}, 4);
            }
        } else {
            for (std::size_t x = 0; x < width; ++x, out += 3) {
                const std::uint32_t pixel = bitsPerPixel_ == 16 ? Get16(row + 2 * x) : Get32(row + 4 * x);
                const std::uint8_t alpha = hasAlpha ? channels[3].Of(pixel) : 0xFF;
                partly +=
                    StoreDecided(out, channels[2].Of(pixel), channels[1].Of(pixel), channels[0].Of(pixel), alpha, rule);
                transparent += static_cast<std::uint32_t>(rule.MakesTransparent(alpha));
            }
        }
        partlyTransparent_ += partly;
        transparent_ += transparent;
    }

    // Every opaque 16-bit pixel's triple, as the general path stores it,
    // four bytes each.
    void MakeTriplesOf16(const AlphaRule& rule) {
        triplesOf16_.resize(std::size_t{4} << 16);
        for (std::uint32_t pixel = 0; pixel <= 0xFFFF; ++pixel) {
            StoreDecided(&triplesOf16_[4 * std::size_t{pixel}], channels[2].Of(pixel), channels[1].Of(pixel),
                         channels[0].Of(pixel), 0xFF, rule);
        }
    }

    bool IsPlainBgr() const {
        return channels[0].mask == 0xFF0000 && channels[1].mask == 0xFF00 && channels[2].mask == 0xFF &&
               (!hasAlpha || channels[3].mask == 0xFF000000u);
    }

    ByteSource& source_;
    FrameSize frame_;
    std::uint32_t bitsPerPixel_;
    std::size_t usedBytes_;
    std::size_t stride_;
    std::size_t rowsPerBlock_;
    std::vector<std::uint8_t> raw_;
    std::vector<std::uint8_t> triples_;
    std::optional<ByteTable<8>> table8_;
    std::optional<ByteTable<4>> table4_;
    std::optional<ByteTable<1>> table1_;
    std::vector<std::uint8_t> triplesOf16_;
    std::size_t rowsRead_ = 0;
    std::size_t blockRows_ = 0;
    std::size_t blockHanded_ = 0;
    std::uint64_t partlyTransparent_ = 0;
    std::uint64_t transparent_ = 0;
};

}  // namespace

std::unique_ptr<PixelRows> OpenDepthBitmap(ByteSource& source, const BitmapHeader& header, const AlphaRule& alpha) {
    // The OS/2 header of 12 bytes and its version of 64 are not read.
    if (!IsKnownInfoHeader(header.infoHeaderSize)) {
        Unsupported("an information header of " + std::to_string(header.infoHeaderSize) + " bytes");
    }
    // The information header beyond its first 40 bytes, counted from the
    // file's start: masks at 54, alpha mask at 66, then colour space,
    // gamma and profile, which are not used.
    std::uint8_t h[kBitmapHeaderSize + kLargestInfoHeader - 40] = {};
    source.ReadExact(h + kBitmapHeaderSize, header.infoHeaderSize - 40);

    const std::uint32_t bitsPerPixel = header.bitsPerPixel;
    const std::uint32_t compression = header.compression;
    const bool paletted = bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8;
    const bool masked = bitsPerPixel == 16 || bitsPerPixel == 32;
    const bool runLength =
        (bitsPerPixel == 8 && compression == kRunLength8) || (bitsPerPixel == 4 && compression == kRunLength4);
    // A JPEG or PNG image inside names no depth of its own.
    if (compression == kJpeg || compression == kPng) Unsupported(UnreadCompression(compression, bitsPerPixel));
    if (!paletted && !masked) Unsupported(std::to_string(bitsPerPixel) + " bits per pixel");
    if (paletted && compression != kRgb && !runLength) Unsupported(UnreadCompression(compression, bitsPerPixel));
    if (masked && compression != kRgb && compression != kBitFields && compression != kAlphaBitFields) {
        Unsupported(UnreadCompression(compression, bitsPerPixel));
    }
    if (header.planes != 1) RaiseDamaged(ImageProblem::kDamagedBitmap, "planes other than 1");

    std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    if (masked && compression == kRgb) {
        if (bitsPerPixel == 16) {
            masks[0] = 0x7C00;
            masks[1] = 0x03E0;
            masks[2] = 0x001F;
        } else {
            masks[0] = 0xFF0000;
            masks[1] = 0x00FF00;
            masks[2] = 0x0000FF;
        }
    } else if (masked && header.infoHeaderSize == 40) {
        // The masks follow a 40-byte header: three, or four with alpha.
        const std::uint32_t count = compression == kAlphaBitFields ? 4 : 3;
        std::uint8_t bytes[16];
        source.ReadExact(bytes, count * 4);
        for (std::uint32_t m = 0; m < count; ++m) masks[m] = Get32(bytes + 4 * m);
    } else if (masked) {
        for (int m = 0; m < 3; ++m) masks[m] = Get32(h + 54 + 4 * m);
    }
    if (masked && header.infoHeaderSize >= 56) masks[3] = Get32(h + 66);

    std::array<Channel, 4> channels;
    if (masked) {
        for (int m = 0; m < 4; ++m) {
            channels[static_cast<std::size_t>(m)] = ChannelOf(masks[m], bitsPerPixel);
            for (int other = 0; other < m; ++other) {
                if ((masks[m] & masks[other]) != 0)
                    RaiseDamaged(ImageProblem::kDamagedBitmap, "colour masks that overlap");
            }
        }
        if ((masks[0] | masks[1] | masks[2]) == 0)
            RaiseDamaged(ImageProblem::kDamagedBitmap, "colour masks that are all zero");
    }

    // Checked before the palette and the pixels are read.
    const FrameSize frame = BitmapFrame(header);
    std::vector<std::uint8_t> palette;
    if (paletted) {
        // The palette follows the headers; entries beyond what the depth
        // can index are never used, so they are not read.
        const std::uint32_t indexable = std::uint32_t{1} << bitsPerPixel;
        const std::uint32_t used = header.coloursUsed;
        const std::uint32_t entries = used == 0 || used > indexable ? indexable : used;
        palette.resize(std::size_t{entries} * 4);
        source.ReadExact(palette.data(), palette.size());
    }
    source.Seek(header.pixelOffset);
    if (runLength) return OpenRunLengthRows(source, frame, bitsPerPixel, std::move(palette), header.imageSize);
    auto rows = std::make_unique<DepthBitmapRows>(source, frame, bitsPerPixel);
    rows->channels = channels;
    rows->hasAlpha = masked && masks[3] != 0;
    rows->alphaRule = alpha;
    rows->palette = std::move(palette);
    return rows;
}

}  // namespace vorlent
