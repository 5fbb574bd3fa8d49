// Bytes in memory read as the file layer reads a file. It does not own the
// bytes, which must outlive it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/byte_source.h"

namespace vorlent {

class MemorySource : public ByteSource {
public:
    MemorySource(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    void ReadExact(void* buffer, std::size_t count) override;
    void Seek(std::int64_t position) override;
    std::uint64_t Length() const override { return size_; }

private:
    const std::uint8_t* bytes_;
    std::size_t size_;
    // 64 bits even where sizes have 32: a seek may go far beyond the end.
    std::uint64_t position_ = 0;
};

}  // namespace vorlent
