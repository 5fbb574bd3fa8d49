/*
 * Gives each pixel a byte: its colour's table position plus 1, found by a scan, or 0 when the
 * table has no room. Table and stream are created first; pixels then follow in file order, because
 * positions go by first appearance.
 */
#include "conversion/colour_table.h"

#include <cstdlib>
#include <limits>

#include "platform/exceptions.h"

namespace vorlent {

void IndexStream::FreeSlots::operator()(std::uint8_t* p) const {
    std::free(p);
}

ColourTable CreateColourTable() {
    ColourTable table;
    table.positions[0] = PixelTriple{0x00, 0xFF, 0x00};
    table.last = 1;
    return table;
}

IndexStream CreateIndexStream(std::int64_t slots) {
    if (slots < 0) throw ERangeError();
    if (static_cast<std::uint64_t>(slots) > std::numeric_limits<std::size_t>::max()) throw EOutOfMemory();
    IndexStream stream;
    const auto size = static_cast<std::size_t>(slots);
    // calloc leaves large zeroed blocks to the system, which hands out
    // untouched pages as zero, so a big image costs no clearing pass.
    stream.slots_.reset(static_cast<std::uint8_t*>(std::calloc(size == 0 ? 1 : size, 1)));
    // One byte is requested even for zero slots, so null here means only that memory ran out.
    if (!stream.slots_) throw EOutOfMemory();
    stream.size_ = size;
    return stream;
}

void AddPixel(ColourTable& table, IndexStream& stream, std::size_t i, PixelTriple triple) {
    // Position 1 is searched from the start, so black gets value 2, and the first colour other
    // than pure green and black takes position 2, value 3.
    const int searched = table.last < kLastStorablePosition ? table.last : kLastStorablePosition;
    for (int p = 0; p <= searched; ++p) {
        if (table.positions[static_cast<std::size_t>(p)] == triple) {
            stream[i] = static_cast<std::uint8_t>(p + 1);
            return;
        }
    }
    // From 254 this steps once more to 255, which marks the table full; stored colours are still
    // found.
    if (table.last <= kLastStorablePosition) ++table.last;
    if (table.last <= kLastStorablePosition) {
        table.positions[static_cast<std::size_t>(table.last)] = triple;
        stream[i] = static_cast<std::uint8_t>(table.last + 1);
    } else {
        stream[i] = 0;
    }
}

}  // namespace vorlent
