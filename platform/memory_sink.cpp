#include "platform/memory_sink.h"

#include <cstring>
#include <limits>

#include "platform/exceptions.h"

namespace vorlent {

void MemorySink::WriteExact(const void* buffer, std::size_t count) {
    // Memory cannot hold more than a size_t counts: such a file is too
    // large for it, as a disk would say.
    const std::uint64_t end = position_ + count;
    if (end < position_ || end > std::numeric_limits<std::size_t>::max() || end > bytes_.max_size()) {
        throw EInOutError(io_code::kFileTooLarge);
    }
    if (end > bytes_.size()) bytes_.resize(static_cast<std::size_t>(end));
    if (count > 0) std::memcpy(bytes_.data() + position_, buffer, count);
    position_ = end;
}

void MemorySink::Seek(std::int64_t position) {
    if (position < 0) throw EInOutError(io_code::kNegativeSeek);
    position_ = static_cast<std::uint64_t>(position);
}

}  // namespace vorlent
