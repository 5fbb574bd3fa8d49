// What the rules make of arbitrary bytes read as a bitmap, worked out without
// the reader: a header the reader accepts, then the pixel offset and the
// length of the bytes decide. They must hold every row, padding included,
// except the padding of the last row. Shared by the fuzz targets that read
// bitmaps, in memory and through the file layer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "conversion/readers/bitmap24_reader.h"
#include "platform/exceptions.h"

namespace vorlent::fuzz {

// A broken promise ends the process, which the fuzzer and the corpus replay
// both report.
[[noreturn]] inline void Broken(const char* what) {
    std::fprintf(stderr, "conversion broke its promise: %s\n", what);
    std::abort();
}

enum class Outcome { kRefusedHeader, kNegativeOffset, kShortFile, kConverts };

struct Expectation {
    Outcome outcome = Outcome::kRefusedHeader;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t offset = 0;  // of the pixel bytes
    std::uint64_t stride = 0;  // bytes from one row to the next
};

inline std::uint64_t Field32(const std::uint8_t* at) {
    return std::uint64_t{at[0]} | std::uint64_t{at[1]} << 8 | std::uint64_t{at[2]} << 16 | std::uint64_t{at[3]} << 24;
}

inline Expectation Expect(const std::uint8_t* data, std::size_t size) {
    Expectation expected;
    if (size < kBitmapHeaderSize) {
        expected.outcome = Outcome::kShortFile;
        return expected;
    }
    std::uint8_t header[kBitmapHeaderSize];
    std::copy(data, data + kBitmapHeaderSize, header);
    try {
        ParseBitmapHeader(header);
    } catch (const Exception&) {
        return expected;
    }
    expected.offset = Field32(data + 10);
    const std::uint64_t rawHeight = Field32(data + 22);
    expected.width = Field32(data + 18);
    expected.height = rawHeight >= 0x80000000u ? 0x100000000u - rawHeight : rawHeight;
    const std::uint64_t rowBytes = expected.width * 3;
    expected.stride = (rowBytes + 3) / 4 * 4;
    if (expected.offset >= 0x80000000u) {
        expected.outcome = Outcome::kNegativeOffset;
    } else if (size < expected.offset + (expected.height - 1) * expected.stride + rowBytes) {
        expected.outcome = Outcome::kShortFile;
    } else {
        expected.outcome = Outcome::kConverts;
    }
    return expected;
}

// How a failure must look for the outcome the bytes call for: a file error
// with the code the outcome names, any other failure of ours only for a
// refused header, and running out of memory for any header that was not
// refused, since its image may be too large for the memory.
inline void CheckFileError(const Expectation& expected, const EInOutError& error) {
    if (expected.outcome == Outcome::kNegativeOffset && error.Code() != io_code::kNegativeSeek) {
        Broken("a negative pixel offset did not fail as a negative position");
    }
    if (expected.outcome == Outcome::kShortFile && error.Code() != io_code::kReadBeyondEnd) {
        Broken("a short file did not fail as a read beyond the end");
    }
    if (expected.outcome != Outcome::kNegativeOffset && expected.outcome != Outcome::kShortFile) {
        Broken("an unexpected file error");
    }
}

inline void CheckOutOfMemory(const Expectation& expected) {
    if (expected.outcome == Outcome::kRefusedHeader) Broken("a refused header ran out of memory");
}

inline void CheckRefusal(const Expectation& expected, const Exception& error) {
    if (expected.outcome != Outcome::kRefusedHeader) Broken("a good header was refused");
    if (error.Message().empty()) Broken("a failure without a message");
}

}  // namespace vorlent::fuzz
