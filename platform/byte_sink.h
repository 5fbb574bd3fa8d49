// Where a writer puts its bytes: a file that replaces an output when
// complete, or memory. Both fail alike, with the file layer's codes, so a
// writer behaves the same on either and can be tested and fuzzed without a
// disk.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorlent {

class ByteSink {
public:
    virtual ~ByteSink() = default;

    // Writes exactly `count` bytes at the current position; a short write
    // raises code 101.
    virtual void WriteExact(const void* buffer, std::size_t count) = 0;
    // Absolute position from the start; a negative one raises code 131. A
    // position beyond the end is taken; the bytes skipped read as 0.
    virtual void Seek(std::int64_t position) = 0;

protected:
    ByteSink() = default;
    ByteSink(const ByteSink&) = default;
    ByteSink& operator=(const ByteSink&) = default;
};

}  // namespace vorlent
