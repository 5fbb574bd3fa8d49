// Runs one whole conversion on arbitrary bytes, in memory: the bytes are the
// source, the sprite file goes to memory, and every output is checked
// against its input without the converter's own help. The head must be laid
// down as the format says, and every frame byte must name a table place
// that holds exactly the colour of its pixel, found where the rows and
// their padding put it (or, for a colour the full table has no place for,
// the first place, pure green). Any other outcome (a crash, an exception
// that is not one of ours, a wrong byte) aborts, which the fuzzer and the
// corpus replay both report. The file layer around it has its own tests.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "conversion/bitmap_conversion.h"
#include "conversion/frame_file.h"
#include "fuzz/bitmap_expectation.h"
#include "platform/exceptions.h"
#include "platform/memory_sink.h"
#include "platform/memory_source.h"

namespace {

using namespace vorlent;
using namespace vorlent::fuzz;

constexpr std::size_t kTableOffset = 40;
constexpr int kPlaces = 256;

std::uint32_t Get16(const std::uint8_t* at) {
    return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8;
}

std::uint32_t Get32(const std::uint8_t* at) {
    return Get16(at) | Get16(at + 2) << 16;
}

// A colour as the bitmap stores it: blue, green, red.
std::uint32_t ColourAt(const std::uint8_t* bytes) {
    return Get16(bytes) | std::uint32_t{bytes[2]} << 16;
}

void CheckHead(const std::vector<std::uint8_t>& out, const Expectation& expected) {
    const std::uint8_t* h = out.data();
    if (!std::equal(h, h + 8, "BAM V1  ")) Broken("the output lacks its signature");
    if (Get16(h + 8) != 1 || h[10] != 1 || h[11] != 0) Broken("the head does not hold one frame and one cycle");
    if (Get32(h + 12) != 24 || Get32(h + 16) != 36 || Get32(h + 20) != 1060) Broken("the head's offsets are wrong");
    if (Get16(h + 24) != expected.width || Get16(h + 26) != expected.height) Broken("the frame has the wrong size");
    if (Get32(h + 28) != 0 || Get32(h + 32) != kFrameDataOffset) Broken("the frame entry is wrong");
    if (Get16(h + 36) != 1 || Get16(h + 38) != 0) Broken("the cycle entry is wrong");
    for (int place = 0; place < kPlaces; ++place) {
        if (h[kTableOffset + 4 * place + 3] != 0) Broken("a table entry's fourth byte is not 0");
    }
    const std::uint8_t* first = h + kTableOffset;
    const std::uint8_t* last = h + kTableOffset + 4 * (kPlaces - 1);
    if (ColourAt(first) != 0x00FF00) Broken("the first place is not pure green");
    if (ColourAt(last) != 0) Broken("the last place is not black");
}

// Every pixel of the input, row by row as the file stores them, against
// the frame byte the output holds for it.
void CheckFrame(const std::uint8_t* data, const std::vector<std::uint8_t>& out, const Expectation& expected) {
    std::vector<std::uint32_t> table(kPlaces);
    for (int place = 0; place < kPlaces; ++place) table[place] = ColourAt(out.data() + kTableOffset + 4 * place);
    std::vector<std::uint32_t> placed(table.begin(), table.end() - 1);
    std::sort(placed.begin(), placed.end());

    // A height with its top bit set is a top-down bitmap's.
    const bool bottomUp = Get32(data + 22) < 0x80000000u;
    for (std::uint64_t row = 0; row < expected.height; ++row) {
        const std::uint64_t frameRow = bottomUp ? expected.height - 1 - row : row;
        const std::uint8_t* frame = out.data() + kFrameDataOffset + frameRow * expected.width;
        for (std::uint64_t x = 0; x < expected.width; ++x) {
            const std::uint32_t colour = ColourAt(data + expected.offset + row * expected.stride + 3 * x);
            const std::uint8_t value = frame[x];
            if (value == 0) Broken("a frame byte is 0");
            if (table[value - 1u] == colour) continue;
            if (value != 1) Broken("a pixel's value names another colour");
            if (std::binary_search(placed.begin(), placed.end(), colour)) {
                Broken("a pixel shows green although the table holds its colour");
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Expectation expected = Expect(data, size);
    MemorySource source(data, size);
    MemorySink sink;
    bool converted = false;
    try {
        BitmapConversion conversion(source);
        conversion.WriteTo(sink);
        converted = true;
    } catch (const std::bad_alloc&) {
        CheckOutOfMemory(expected);
    } catch (const EOutOfMemory&) {
        CheckOutOfMemory(expected);
    } catch (const EInOutError& error) {
        CheckFileError(expected, error);
    } catch (const Exception& error) {
        CheckRefusal(expected, error);
    }
    if (converted != (expected.outcome == Outcome::kConverts)) {
        // Only running out of memory may stop a bitmap that converts.
        if (converted) Broken("a bitmap that must fail converted");
        return 0;
    }
    if (!converted) return 0;

    const std::vector<std::uint8_t>& out = sink.Bytes();
    if (out.size() != kFrameDataOffset + expected.width * expected.height) Broken("the output has the wrong size");
    CheckHead(out, expected);
    CheckFrame(data, out, expected);
    return 0;
}
