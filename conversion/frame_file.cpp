#include "conversion/frame_file.h"

#include <algorithm>
#include <array>
#include <vector>

#include "conversion/little_endian.h"

namespace vorlent {

namespace {

constexpr std::uint32_t kFrameEntryOffset = 24;
constexpr std::uint32_t kPaletteOffset = 36;
constexpr std::uint32_t kFrameLookupOffset = 1060;
constexpr std::size_t kTableOffset = 40;
// Frame bytes go out in pieces of 1 MiB (or one row, if longer): few system
// calls, and pieces large enough for the file layer to send on to the disk
// while the next is filled.
constexpr std::size_t kWriteBufferSize = 1024 * 1024;

std::array<std::uint8_t, kFrameDataOffset> FileHead(const FrameSize& size, const ColourTable& table) {
    std::array<std::uint8_t, kFrameDataOffset> head{};
    std::uint8_t* h = head.data();
    std::copy_n("BAM V1  ", 8, h);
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

    for (std::size_t p = 0; p < table.positions.size(); ++p) {
        std::uint8_t* entry = h + kTableOffset + 4 * p;
        entry[0] = table.positions[p].blue;
        entry[1] = table.positions[p].green;
        entry[2] = table.positions[p].red;
        entry[3] = 0;
    }
    return head;
}

}  // namespace

void WriteFrameFile(RawFile& output, const FrameSize& size, const ColourTable& table, const IndexStream& stream) {
    const auto head = FileHead(size, table);
    output.WriteExact(head.data(), head.size());

    const std::size_t width = size.width;
    const std::size_t height = size.height;
    // A small frame gets a buffer of its own size. width x height is below
    // 2^32, so it fits a 32-bit size_t.
    std::vector<std::uint8_t> buffer(std::max(width, std::min(kWriteBufferSize, width * height)));
    std::size_t buffered = 0;
    for (std::size_t row = 0; row < height; ++row) {
        const std::size_t fileRow = size.rowsBottomUp ? height - 1 - row : row;
        const std::uint8_t* slots = stream.Data() + fileRow * width;
        if (buffered + width > buffer.size()) {
            output.WriteExact(buffer.data(), buffered);
            buffered = 0;
        }
        std::uint8_t* bytes = buffer.data() + buffered;
        // A plain loop without branches, so the compiler can do many slots
        // at once.
        for (std::size_t x = 0; x < width; ++x) bytes[x] = slots[x] == 0 ? 1 : slots[x];
        buffered += width;
    }
    if (buffered > 0) output.WriteExact(buffer.data(), buffered);
}

}  // namespace vorlent
