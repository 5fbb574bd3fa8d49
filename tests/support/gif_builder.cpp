/*
 * Lays a GIF89a file down byte by byte from a recipe. The helpers append to one shared buffer, so
 * the order of their calls is the order of the file. An image's indices, put in pass order when
 * interlaced, become LZW codes packed into bytes, which are then cut into length-prefixed blocks.
 * Recipe values go in unchecked.
 */
#include "tests/support/gif_builder.h"

#include <algorithm>
#include <cstddef>

namespace vorlent::test {

namespace {

void Put16(Bytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The table's size field: the table holds 2^(field + 1) entries.
std::uint8_t TableSizeField(std::size_t entries) {
    // An empty or one-entry table also gives 0; 5 entries give 2, a table of 8. The flags bytes
    // have three bits for the field, so a table may hold 256 entries at most.
    std::uint8_t field = 0;
    while ((std::size_t{2} << field) < entries) ++field;
    return field;
}

void PutTable(Bytes& out, const std::vector<GifColour>& table) {
    // Rounded by the function that also fills the flags, so the size announced and the entries
    // written agree.
    const std::size_t entries = std::size_t{2} << TableSizeField(table.size());
    for (std::size_t e = 0; e < entries; ++e) {
        const GifColour colour = e < table.size() ? table[e] : GifColour{};
        out.push_back(colour.red);
        out.push_back(colour.green);
        out.push_back(colour.blue);
    }
}

// Codes packed from the lowest bit up.
class CodeWriter {
public:
    explicit CodeWriter(int bits) : bits_(bits) {}

    void Put(std::uint32_t code) {
        // At most 7 bits wait between calls. A code must not be wider than bits_, or it runs into
        // the next one. With 3 bits, the codes 4, 1 and 2 give the byte 0x8C and leave one bit
        // waiting.
        buffer_ |= code << filled_;
        filled_ += bits_;
        while (filled_ >= 8) {
            bytes_.push_back(static_cast<std::uint8_t>(buffer_));
            buffer_ >>= 8;
            filled_ -= 8;
        }
    }

    Bytes Finish() {
        if (filled_ > 0) bytes_.push_back(static_cast<std::uint8_t>(buffer_));
        return bytes_;
    }

private:
    int bits_;
    std::uint32_t buffer_ = 0;
    int filled_ = 0;
    Bytes bytes_;
};

// Every index a literal code of codeSize + 1 bits. Each code a decoder
// reads after a clear code adds a table entry, and the codes widen once
// the entries reach 2^(codeSize + 1): a clear code after 2^codeSize - 2
// literals keeps them from it.
Bytes LiteralCodes(const Bytes& indices, std::uint8_t codeSize) {
    const std::uint32_t clear = 1u << codeSize;
    // Code size 2 gives runs of 2 literals: 1, 2, 3 go out as 4, 1, 2, 4, 3, 5. Code size 1 would
    // give 0, which the remainder below cannot take.
    const std::size_t run = clear - 2;
    CodeWriter writer(codeSize + 1);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (i % run == 0) writer.Put(clear);
        writer.Put(indices[i]);
    }
    writer.Put(clear + 1);  // the end of the data
    return writer.Finish();
}

// The image's rows in the order an interlaced image stores them.
Bytes InterlacedOrder(const GifImageRecipe& image) {
    static const std::uint32_t kStart[4] = {0, 4, 2, 1};
    static const std::uint32_t kStep[4] = {8, 8, 4, 2};
    Bytes stored;
    for (int pass = 0; pass < 4; ++pass) {
        for (std::uint32_t row = kStart[pass]; row < image.height; row += kStep[pass]) {
            const std::size_t from = std::size_t{row} * image.width;
            // Indices that end early cut a row short, and rows wholly past the end are skipped.
            // Five full rows come out as 0, 4, 2, 1, 3.
            const std::size_t to = std::min(from + image.width, image.indices.size());
            if (from < to) stored.insert(stored.end(), image.indices.begin() + from, image.indices.begin() + to);
        }
    }
    return stored;
}

void PutImage(Bytes& out, const GifImageRecipe& image) {
    if (image.disposal >= 0 || image.transparentIndex >= 0) {
        const int disposal = std::max(image.disposal, 0);
        // Disposal 2 with a transparent index gives 2 << 2 | 1 = 9.
        const std::uint8_t flags = static_cast<std::uint8_t>(disposal << 2 | (image.transparentIndex >= 0 ? 1 : 0));
        out.insert(out.end(),
                   {0x21, 0xF9, 4, flags, 0, 0, static_cast<std::uint8_t>(std::max(image.transparentIndex, 0)), 0});
    }
    out.push_back(0x2C);
    Put16(out, image.left);
    Put16(out, image.top);
    Put16(out, image.width);
    Put16(out, image.height);
    std::uint8_t flags = image.interlaced ? 0x40 : 0;
    if (!image.localTable.empty()) flags |= static_cast<std::uint8_t>(0x80 | TableSizeField(image.localTable.size()));
    out.push_back(flags);
    if (!image.localTable.empty()) PutTable(out, image.localTable);
    out.push_back(image.codeSize);
    const Bytes codes = LiteralCodes(image.interlaced ? InterlacedOrder(image) : image.indices, image.codeSize);
    // A block's length must fit one byte: 600 bytes make blocks of 255, 255 and 90. None has
    // length 0, since that marks the end of the data, written after the loop.
    for (std::size_t at = 0; at < codes.size(); at += 255) {
        const std::size_t block = std::min<std::size_t>(255, codes.size() - at);
        out.push_back(static_cast<std::uint8_t>(block));
        out.insert(out.end(), codes.begin() + at, codes.begin() + at + block);
    }
    out.push_back(0);
}

}  // namespace

Bytes BuildGif(const GifRecipe& recipe) {
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(out, recipe.width);
    Put16(out, recipe.height);
    // Four global colours give the flags 0x80 | 1 | 0x70 = 0xF1; no table leaves 0x70.
    const bool global = !recipe.globalTable.empty();
    // Colour resolution 8 bits.
    out.push_back(static_cast<std::uint8_t>((global ? 0x80 | TableSizeField(recipe.globalTable.size()) : 0) | 0x70));
    out.push_back(0);  // background colour: never painted
    out.push_back(0);  // aspect ratio
    if (global) PutTable(out, recipe.globalTable);
    for (const GifImageRecipe& image : recipe.images) PutImage(out, image);
    if (recipe.trailer) out.push_back(0x3B);
    return out;
}

}  // namespace vorlent::test
