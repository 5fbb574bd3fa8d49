// Where a reader takes its bytes from: a file of the file layer, or bytes
// already in memory. Both fail alike, with the file layer's codes, so a
// reader behaves the same on either and can be tested and fuzzed without a
// disk.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorlent {

class ByteSource {
public:
    virtual ~ByteSource() = default;

    // Reads exactly `count` bytes; fewer (the end) raises code 100.
    virtual void ReadExact(void* buffer, std::size_t count) = 0;
    // Absolute position from the start; a negative one raises code 131. A
    // position at or beyond the end is taken; the next read fails.
    virtual void Seek(std::int64_t position) = 0;
    // How many bytes the source holds now: a reader whose library takes
    // what there is, not a count it names, reads up to it and no further.
    virtual std::uint64_t Length() const = 0;

protected:
    ByteSource() = default;
    ByteSource(const ByteSource&) = default;
    ByteSource& operator=(const ByteSource&) = default;
};

}  // namespace vorlent
