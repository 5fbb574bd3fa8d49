#include "platform/memory_source.h"

#include <cstring>

#include "platform/exceptions.h"

namespace vorlent {

void MemorySource::ReadExact(void* buffer, std::size_t count) {
    if (count == 0) return;
    // The first test comes first so that the subtraction cannot wrap: a
    // seek may have gone beyond the end.
    if (position_ >= size_ || size_ - position_ < count) throw EInOutError(io_code::kReadBeyondEnd);
    std::memcpy(buffer, bytes_ + position_, count);
    position_ += count;
}

void MemorySource::Seek(std::int64_t position) {
    if (position < 0) throw EInOutError(io_code::kNegativeSeek);
    position_ = static_cast<std::uint64_t>(position);
}

}  // namespace vorlent
