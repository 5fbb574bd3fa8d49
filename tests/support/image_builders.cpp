/*
 * Makes PNG and bitmap files in memory from recipes, and reads an image back through the reader
 * that OpenImage returns. For a PNG, the samples are packed into rows with a filter byte each, the
 * rows become one zlib stream, and the stream is cut into chunks that each carry their own length
 * and checksum. For a bitmap, headers, masks and palette are written at computed offsets into a
 * zeroed buffer, and the padded rows are appended.
 */
#include "tests/support/image_builders.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

#include "conversion/readers/reader_choice.h"

namespace vorlent::test {

namespace {

void PutBig32(Bytes& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Adam7: the start and step of each pass, across and down.
struct Pass {
    std::uint32_t x0, y0, dx, dy;
};
const Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

}  // namespace

// Each block has a five-byte head: the final flag, the length and its complement, low bytes first.
// The length has 16 bits, so 70000 bytes make blocks of 65535 and 4465. The loop runs at least
// once because even empty data needs a final block.
Bytes ZlibStored(const Bytes& data) {
    Bytes z = {0x78, 0x01};
    std::size_t at = 0;
    do {
        const std::size_t count = std::min<std::size_t>(data.size() - at, 65535);
        const bool last = at + count == data.size();
        z.push_back(last ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(count));
        z.push_back(static_cast<std::uint8_t>(count >> 8));
        z.push_back(static_cast<std::uint8_t>(~count));
        z.push_back(static_cast<std::uint8_t>(~count >> 8));
        z.insert(z.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                 data.begin() + static_cast<std::ptrdiff_t>(at + count));
        at += count;
    } while (at < data.size());
    // The Adler-32 checksum of the uncompressed data, stored high byte first: a single byte of 1
    // makes a and b both 2, so 0x00020002.
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBig32(z, b << 16 | a);
    return z;
}

Bytes ZlibDeflated(const Bytes& data) {
    // An upper bound to allocate by; compress2 replaces it with the true length, and the resize
    // drops the unused tail.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes z(size);
    if (compress2(z.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("zlib could not compress a fixture");
    z.resize(size);
    return z;
}

std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t count) {
    // The CRC-32 that PNG uses, worked bit by bit from the lowest. Starting and ending with all
    // bits flipped makes the result for no bytes 0.
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i) {
        c ^= bytes[i];
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

Bytes PngChunk(const std::string& type, const Bytes& data) {
    Bytes chunk;
    PutBig32(chunk, static_cast<std::uint32_t>(data.size()));
    chunk.insert(chunk.end(), type.begin(), type.end());
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The checksum covers the type and the data but not the length, hence the 4 bytes skipped. The
    // type must be four characters for the chunk to parse.
    PutBig32(chunk, Crc32(chunk.data() + 4, chunk.size() - 4));
    return chunk;
}

Bytes PngHead(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth, std::uint8_t colourType,
              std::uint8_t interlace) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    PutBig32(header, width);
    PutBig32(header, height);
    header.insert(header.end(), {bitDepth, colourType, 0, 0, interlace});
    const Bytes chunk = PngChunk("IHDR", header);
    png.insert(png.end(), chunk.begin(), chunk.end());
    return png;
}

Bytes BuildPng(const PngRecipe& recipe) {
    Bytes rows;
    std::uint32_t rowCount = 0;
    // A plain image is treated as one pass that starts at 0 and steps by 1, so both kinds share
    // the loops below.
    const std::vector<Pass> passes =
        recipe.interlaced ? std::vector<Pass>(std::begin(kAdam7), std::end(kAdam7)) : std::vector<Pass>{{0, 0, 1, 1}};
    for (const Pass& pass : passes) {
        for (std::uint32_t y = pass.y0; y < recipe.height; y += pass.dy) {
            // A pass with no columns stores nothing, not even filter bytes: at width 3 the second
            // pass, starting at column 4, is left out.
            if (pass.x0 >= recipe.width) break;
            rows.push_back(recipe.everyFilter ? static_cast<std::uint8_t>(rowCount % 5) : 0);
            ++rowCount;
            std::uint32_t bits = 0;
            std::uint32_t filled = 0;
            for (std::uint32_t x = pass.x0; x < recipe.width; x += pass.dx) {
                for (const std::uint32_t sample : recipe.samples(x, y)) {
                    if (recipe.bitDepth == 16) {
                        rows.push_back(static_cast<std::uint8_t>(sample >> 8));
                        rows.push_back(static_cast<std::uint8_t>(sample));
                    } else if (recipe.bitDepth == 8) {
                        rows.push_back(static_cast<std::uint8_t>(sample));
                    } else {
                        // Samples below a byte fill it from its top bits down.
                        bits = bits << recipe.bitDepth | sample;
                        filled += recipe.bitDepth;
                        // Depths 1, 2 and 4 divide 8, so a byte fills exactly. A sample must fit
                        // its depth, or it spoils the one before it.
                        if (filled == 8) {
                            rows.push_back(static_cast<std::uint8_t>(bits));
                            bits = filled = 0;
                        }
                    }
                }
            }
            // Each row ends on a whole byte: 2-bit samples 1, 2, 3 make 27 in six bits, shifted up
            // to 0x6C.
            if (filled > 0) rows.push_back(static_cast<std::uint8_t>(bits << (8 - filled)));
        }
    }
    Bytes png = PngHead(recipe.width, recipe.height, recipe.bitDepth, recipe.colourType, recipe.interlaced ? 1 : 0);
    png.insert(png.end(), recipe.extraChunks.begin(), recipe.extraChunks.end());
    // PNG wants the palette before the transparency, and both before the image data.
    for (const auto& [type, data] : {std::pair<const char*, const Bytes&>{"PLTE", recipe.palette},
                                     std::pair<const char*, const Bytes&>{"tRNS", recipe.transparency}}) {
        if (data.empty()) continue;
        const Bytes chunk = PngChunk(type, data);
        png.insert(png.end(), chunk.begin(), chunk.end());
    }
    const Bytes compressed = recipe.deflated ? ZlibDeflated(rows) : ZlibStored(rows);
    // Rounded up so that there are never more chunks than asked for, though there may be fewer: 10
    // bytes in 3 make 4, 4 and 2, but in 5 they make only four chunks. The number asked for must
    // be at least 1.
    const std::size_t part = compressed.size() / static_cast<std::size_t>(recipe.imageDataChunks) + 1;
    for (std::size_t at = 0; at < compressed.size(); at += part) {
        const auto from = compressed.begin() + static_cast<std::ptrdiff_t>(at);
        const Bytes chunk =
            PngChunk("IDAT", Bytes(from, from + static_cast<std::ptrdiff_t>(std::min(part, compressed.size() - at))));
        png.insert(png.end(), chunk.begin(), chunk.end());
    }
    const Bytes end = PngChunk("IEND", {});
    png.insert(png.end(), end.begin(), end.end());
    return png;
}

Bytes BuildDepthBitmap(const DepthBitmapRecipe& recipe) {
    const bool masksAfterHeader = recipe.infoHeaderSize == 40 && (recipe.compression == 3 || recipe.compression == 6);
    const std::size_t maskBytes = masksAfterHeader ? (recipe.compression == 6 ? 16 : 12) : 0;
    // Where the pixels begin: a 40-byte header with compression 3 and no palette gives 14 + 40 +
    // 12 = 66.
    const std::size_t offset = 14 + recipe.infoHeaderSize + maskBytes + recipe.palette.size() * 4;
    Bytes bytes(offset, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    Put32(bytes, 10, static_cast<std::uint32_t>(offset));
    Put32(bytes, 14, recipe.infoHeaderSize);
    Put32(bytes, 18, static_cast<std::uint32_t>(recipe.width));
    Put32(bytes, 22, static_cast<std::uint32_t>(recipe.height));
    Put16(bytes, 26, 1);  // planes
    Put16(bytes, 28, recipe.bitsPerPixel);
    Put32(bytes, 30, recipe.compression);
    Put32(bytes, 46, recipe.coloursUsed);
    // Offset 54 either way: masks after a 40-byte header start where longer headers hold theirs.
    const std::size_t maskAt = masksAfterHeader ? 54 : 14 + 40;
    const int maskCount = masksAfterHeader              ? static_cast<int>(maskBytes / 4)
                          : recipe.infoHeaderSize >= 56 ? 4
                          : recipe.infoHeaderSize >= 52 ? 3
                                                        : 0;
    for (int m = 0; m < maskCount; ++m) Put32(bytes, maskAt + 4 * static_cast<std::size_t>(m), recipe.masks[m]);
    std::size_t at = 14 + recipe.infoHeaderSize + maskBytes;
    for (const PixelTriple& colour : recipe.palette) {
        bytes[at] = colour.blue;
        bytes[at + 1] = colour.green;
        bytes[at + 2] = colour.red;
        bytes[at + 3] = 0xEE;  // not used, whatever it holds
        at += 4;
    }
    const std::size_t depth = recipe.bitsPerPixel;
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits take 9 bytes and are stored in
    // 12.
    const std::size_t stride = (static_cast<std::size_t>(recipe.width) * depth + 31) / 32 * 4;
    for (const std::vector<std::uint32_t>& row : recipe.rows) {
        Bytes packed(stride, 0);
        // A row with fewer values than the width leaves zeros behind; one with more could run past
        // the buffer. The number of rows is not held to the recipe's height.
        for (std::size_t x = 0; x < row.size(); ++x) {
            if (depth >= 8) {
                for (std::size_t b = 0; b < depth / 8; ++b)
                    packed[x * depth / 8 + b] = static_cast<std::uint8_t>(row[x] >> 8 * b);
            } else {
                const std::size_t bit = x * depth;
                // The leftmost pixel takes the highest bits: at depth 4, pixel 0 shifts by 4 and
                // pixel 1 by 0.
                packed[bit / 8] |= static_cast<std::uint8_t>(row[x] << (8 - depth - bit % 8));
            }
        }
        bytes.insert(bytes.end(), packed.begin(), packed.end());
    }
    // The file size is known only once the rows are in.
    Put32(bytes, 2, static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

DecodedImage DecodeImage(ByteSource& source) {
    const std::unique_ptr<PixelRows> rows = OpenImage(source);
    DecodedImage image;
    image.frame = rows->Frame();
    const std::size_t rowBytes = std::size_t{image.frame.width} * 3;
    for (std::size_t done = 0; done < image.frame.height;) {
        // A block may hold fewer rows than asked for, so its own count moves the loop on. A block
        // of 0 rows would keep it going for ever.
        const RowBlock block = rows->NextRows(image.frame.height - done);
        for (std::size_t r = 0; r < block.rows; ++r) {
            // Rows lie a stride apart, but only their pixels are copied, which drops any padding.
            const std::uint8_t* row = block.triples + r * block.stride;
            image.triples.insert(image.triples.end(), row, row + rowBytes);
        }
        done += block.rows;
    }
    return image;
}

}  // namespace vorlent::test
