// Bytes written into memory as the file layer writes a file: a write past
// the end makes the bytes grow, a gap left by a seek reads as 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/byte_sink.h"

namespace vorlent {

class MemorySink : public ByteSink {
public:
    void WriteExact(const void* buffer, std::size_t count) override;
    void Seek(std::int64_t position) override;

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    // 64 bits even where sizes have 32: a seek may go far beyond the end.
    std::uint64_t position_ = 0;
};

}  // namespace vorlent
