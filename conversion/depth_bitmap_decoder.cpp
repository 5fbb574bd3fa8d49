#include "conversion/depth_bitmap_decoder.h"

#include <array>
#include <cstddef>
#include <vector>

#include "conversion/little_endian.h"
#include "platform/exceptions.h"

namespace vorlent {

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kLargestInfoHeader = 124;
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;

[[noreturn]] void Unsupported() {
    throw EUnreadableImage(ImageProblem::kUnsupportedBitmap);
}

[[noreturn]] void Damaged() {
    throw EUnreadableImage(ImageProblem::kDamagedBitmap);
}

bool IsKnownInfoHeader(std::uint32_t size) {
    return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// One colour channel of a 16- or 32-bit pixel, found by its mask.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int drop = 0;            // low bits beyond the top 8 of a wide run
    std::uint32_t most = 0;  // the largest value of the kept bits

    // 0 for an empty mask; otherwise the run stretched to 0..255, rounded.
    std::uint8_t Of(std::uint32_t pixel) const {
        if (mask == 0) return 0;
        const std::uint32_t value = ((pixel & mask) >> shift) >> drop;
        return static_cast<std::uint8_t>((value * 255 + most / 2) / most);
    }
};

Channel ChannelOf(std::uint32_t mask, std::uint32_t bitsPerPixel) {
    Channel channel;
    channel.mask = mask;
    if (mask == 0) return channel;
    if (bitsPerPixel < 32 && (mask >> bitsPerPixel) != 0) Damaged();
    while (((mask >> channel.shift) & 1) == 0) ++channel.shift;
    const std::uint32_t run = mask >> channel.shift;
    if ((run & (run + 1)) != 0) Damaged();  // not one run of bits
    int bits = 0;
    while (bits < 32 && ((run >> bits) & 1) != 0) ++bits;
    channel.drop = bits > 8 ? bits - 8 : 0;
    channel.most = (std::uint32_t{1} << (bits - channel.drop)) - 1;
    return channel;
}

struct Layout {
    std::uint32_t bitsPerPixel = 0;
    std::array<Channel, 4> channels;  // red, green, blue, alpha
    bool hasAlpha = false;
    std::vector<std::uint8_t> palette;  // blue, green, red, unused per entry
};

}  // namespace

DecodedImage DecodeDepthBitmap(ByteSource& source) {
    std::uint8_t header[kFileHeaderSize + kLargestInfoHeader] = {};
    source.ReadExact(header, kFileHeaderSize + 4);
    const std::uint8_t* h = header;
    // 2: file size, 6: reserved are not used.
    const bool signatureIsBM = h[0] == 'B' && h[1] == 'M';
    const std::int32_t pixelOffset = GetSigned32(h + 10);
    const std::uint32_t infoHeaderSize = Get32(h + 14);
    if (!signatureIsBM) throw EUnreadableImage(ImageProblem::kUnknownFormat);
    // The OS/2 header of 12 bytes and its version of 64 are not read.
    if (!IsKnownInfoHeader(infoHeaderSize)) Unsupported();
    source.ReadExact(header + kFileHeaderSize + 4, infoHeaderSize - 4);

    // 34: image size, 38/42: resolution, 50: important colours and what
    // follows the masks in V4/V5 headers (colour space, gamma, profile) are
    // not used.
    const std::int64_t width = GetSigned32(h + 18);
    const std::int64_t height = GetSigned32(h + 22);
    const std::uint32_t planes = Get16(h + 26);
    const std::uint32_t bitsPerPixel = Get16(h + 28);
    const std::uint32_t compression = Get32(h + 30);
    const std::uint32_t coloursUsed = Get32(h + 46);

    const bool paletted = bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8;
    const bool masked = bitsPerPixel == 16 || bitsPerPixel == 32;
    if (!paletted && !masked) Unsupported();
    if (paletted && compression != kRgb) Unsupported();
    if (masked && compression != kRgb && compression != kBitFields && compression != kAlphaBitFields) Unsupported();
    if (planes != 1) Damaged();

    Layout layout;
    layout.bitsPerPixel = bitsPerPixel;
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
    } else if (masked && infoHeaderSize == 40) {
        // The masks follow a 40-byte header: three, or four with alpha.
        const std::uint32_t count = compression == kAlphaBitFields ? 4 : 3;
        std::uint8_t bytes[16];
        source.ReadExact(bytes, count * 4);
        for (std::uint32_t m = 0; m < count; ++m) masks[m] = Get32(bytes + 4 * m);
    } else if (masked) {
        for (int m = 0; m < 3; ++m) masks[m] = Get32(h + 54 + 4 * m);
    }
    if (masked && infoHeaderSize >= 56) masks[3] = Get32(h + 66);
    if (masked) {
        for (int m = 0; m < 4; ++m) {
            layout.channels[static_cast<std::size_t>(m)] = ChannelOf(masks[m], bitsPerPixel);
            for (int other = 0; other < m; ++other) {
                if ((masks[m] & masks[other]) != 0) Damaged();
            }
        }
        layout.hasAlpha = masks[3] != 0;
    }

    // Checked before the palette and the pixels are read.
    DecodedImage image;
    const std::int64_t absoluteHeight = height < 0 ? -height : height;
    SetDecodedFrame(image, width, absoluteHeight, height > 0);

    if (paletted) {
        // The palette follows the headers; entries beyond what the depth
        // can index are never used, so they are not read.
        const std::uint32_t indexable = std::uint32_t{1} << bitsPerPixel;
        const std::uint32_t entries = coloursUsed == 0 || coloursUsed > indexable ? indexable : coloursUsed;
        layout.palette.resize(std::size_t{entries} * 4);
        source.ReadExact(layout.palette.data(), layout.palette.size());
    }
    source.Seek(pixelOffset);

    // At most 65535 x 32 bits = 262140 bytes a row, rounded up to 4 bytes.
    const std::size_t rowWidth = image.frame.width;
    const std::size_t usedBytes = (rowWidth * bitsPerPixel + 7) / 8;
    const std::size_t stride = (rowWidth * bitsPerPixel + 31) / 32 * 4;
    const std::size_t rows = image.frame.height;
    const std::size_t paletteEntries = layout.palette.size() / 4;
    std::vector<std::uint8_t> row(stride);
    for (std::size_t y = 0; y < rows; ++y) {
        // The last row's padding need not be in the file.
        source.ReadExact(row.data(), y + 1 == rows ? usedBytes : stride);
        const std::size_t first = AddDecodedRows(image, 1);
        for (std::size_t x = 0; x < rowWidth; ++x) {
            if (paletted) {
                // Pixels fill each byte from its top bits down.
                const std::size_t bit = x * bitsPerPixel;
                const std::uint32_t index = (row[bit / 8] >> (8 - bitsPerPixel - bit % 8)) & ((1u << bitsPerPixel) - 1);
                if (index >= paletteEntries) Damaged();
                const std::uint8_t* entry = layout.palette.data() + 4 * index;
                StorePixel(image, first + x, entry[0], entry[1], entry[2], 0xFF);
                continue;
            }
            const std::uint32_t pixel = bitsPerPixel == 16 ? Get16(row.data() + 2 * x) : Get32(row.data() + 4 * x);
            const std::uint8_t alpha = layout.hasAlpha ? layout.channels[3].Of(pixel) : 0xFF;
            StorePixel(image, first + x, layout.channels[2].Of(pixel), layout.channels[1].Of(pixel),
                       layout.channels[0].Of(pixel), alpha);
        }
    }
    return image;
}

}  // namespace vorlent
