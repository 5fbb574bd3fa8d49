// Opens arbitrary bytes as a JPEG image, in memory, and takes every row:
// the rows come within the frame's limits and in the count asked for, the
// same bytes decoded twice give the same pixels (nothing the library leaves
// unset shows), and the only refusals are the reader's own: damage, the
// pixel budget, a size out of range, memory, and a file cut off (any other
// exception ends the run, as a crash does).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "conversion/core/image_errors.h"
#include "conversion/readers/jpeg_reader.h"
#include "fuzz/bitmap_expectation.h"
#include "platform/exceptions.h"
#include "platform/memory_source.h"

namespace {

using namespace vorlent;
using namespace vorlent::fuzz;

// Every pixel of the image, rows from the top, or nothing when it is
// refused.
std::vector<std::uint8_t> Decode(const std::uint8_t* data, std::size_t size) {
    MemorySource source(data, size);
    std::vector<std::uint8_t> pixels;
    try {
        const std::unique_ptr<PixelRows> rows = OpenJpeg(source);
        const FrameSize frame = rows->Frame();
        if (frame.width == 0 || frame.height == 0) Broken("an image without pixels");
        if (frame.rowsBottomUp) Broken("a JPEG's rows from the bottom");
        const std::size_t rowBytes = std::size_t{frame.width} * 3;
        for (std::size_t done = 0; done < frame.height;) {
            const std::size_t most = frame.height - done;
            const RowBlock block = rows->NextRows(most);
            if (block.rows == 0 || block.rows > most) Broken("a block of another number of rows than asked for");
            if (block.stride < rowBytes) Broken("rows closer than a row's pixels");
            for (std::size_t r = 0; r < block.rows; ++r, ++done) {
                const std::uint8_t* row = block.triples + r * block.stride;
                pixels.insert(pixels.end(), row, row + rowBytes);
            }
        }
    } catch (const EInOutError& error) {
        if (error.Code() != io_code::kReadBeyondEnd) Broken("a file error other than the end in memory");
        pixels.clear();
    } catch (const EUnreadableImage& error) {
        if (error.Problem() != ImageProblem::kDamagedJpeg && error.Problem() != ImageProblem::kTooManyPixels) {
            Broken("a refusal that is no JPEG's");
        }
        pixels.clear();
    } catch (const ERangeError&) {
        pixels.clear();
    } catch (const EOutOfMemory&) {
        pixels.clear();
    } catch (const std::bad_alloc&) {
        pixels.clear();
    }
    return pixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (Decode(data, size) != Decode(data, size)) Broken("the same bytes decoded to other pixels");
    return 0;
}
