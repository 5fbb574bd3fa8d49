#include "conversion/core/frame_file.h"

#include <algorithm>
#include <array>

#include "conversion/core/little_endian.h"
#include "conversion/core/pixel_rows.h"

namespace vorlent {

namespace {

constexpr std::uint32_t kFrameEntryOffset = 24;
constexpr std::uint32_t kPaletteOffset = 36;
constexpr std::uint32_t kFrameLookupOffset = 1060;
constexpr std::size_t kTableOffset = 40;

std::array<std::uint8_t, kFrameDataOffset> FileHead(const FrameSize& size, const ColourTable& table) {
    std::array<std::uint8_t, kFrameDataOffset> head{};
    std::uint8_t* h = head.data();
    std::copy_n(kSpriteSignature, 8, h);
    Put16(h + 8, 1);  // frame count
    h[10] = 1;        // cycle count
    h[11] = 0;        // compressed colour index
    Put32(h + 12, kFrameEntryOffset);
    Put32(h + 16, kPaletteOffset);
    Put32(h + 20, kFrameLookupOffset);

    Put16(h + 24, size.width);
    Put16(h + 26, size.height);
    Put16(h + 28, 0);                 // centre x
    Put16(h + 30, 0);                 // centre y
    Put32(h + 32, kFrameDataOffset);  // bit 31 clear: run-length coded

    Put16(h + 36, 1);  // frame indices in the cycle
    Put16(h + 38, 0);  // first index into the frame lookup table

    const std::array<PixelTriple, kTablePositions>& positions = table.Positions();
    for (std::size_t p = 0; p < positions.size(); ++p) {
        std::uint8_t* entry = h + kTableOffset + 4 * p;
        entry[0] = positions[p].blue;
        entry[1] = positions[p].green;
        entry[2] = positions[p].red;
        entry[3] = 0;
    }
    return head;
}

}  // namespace

std::size_t RowsPerWrite(const FrameSize& size) {
    const std::size_t width = size.width;
    return std::min<std::size_t>((kRowBlockBytes + width - 1) / width, size.height);
}

void WriteFrameFile(ByteSink& output, const FrameSize& size, const ColourTable& table, IndexStream& stream) {
    const std::size_t width = size.width;
    const std::size_t height = size.height;
    const std::size_t firstRow = stream.FirstPixel() / width;
    const std::size_t rows = stream.Size() / width;
    std::uint8_t* const slots = stream.Data();

    // Plain loops without branches, so the compiler can do many slots at once.
    if (size.rowsBottomUp) {
        for (std::size_t top = 0; top < rows - 1 - top; ++top) {
            std::uint8_t* upper = slots + top * width;
            std::uint8_t* lower = slots + (rows - 1 - top) * width;
            for (std::size_t x = 0; x < width; ++x) {
                const std::uint8_t value = upper[x];
                upper[x] = lower[x] == 0 ? 1 : lower[x];
                lower[x] = value == 0 ? 1 : value;
            }
        }
        if (rows % 2 == 1) {
            std::uint8_t* middle = slots + rows / 2 * width;
            for (std::size_t x = 0; x < width; ++x) middle[x] = middle[x] == 0 ? 1 : middle[x];
        }
    } else {
        for (std::size_t n = 0; n < rows * width; ++n) slots[n] = slots[n] == 0 ? 1 : slots[n];
    }

    // A bottom-up bitmap stores its lowest row first; the frame wants the top
    // row first. 64 bits: the frame may end beyond 4 GiB.
    const std::size_t frameRow = size.rowsBottomUp ? height - firstRow - rows : firstRow;
    output.Seek(kFrameDataOffset + std::uint64_t{frameRow} * width);
    output.WriteExact(slots, rows * width);

    if (firstRow + rows == height) {
        const auto head = FileHead(size, table);
        output.Seek(0);
        output.WriteExact(head.data(), head.size());
    }
}

}  // namespace vorlent
