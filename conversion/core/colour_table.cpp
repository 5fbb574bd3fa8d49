#include "conversion/core/colour_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include "platform/exceptions.h"

namespace vorlent {

void IndexStream::FreeSlots::operator()(std::uint8_t* p) const {
    std::free(p);
}

namespace {

std::uint32_t KeyAt(const std::uint8_t* triple) {
    return ColourLookup::KeyOf(triple[0], triple[1], triple[2]);
}

// Sets every slot to the value the lookup holds for its pixel, 0 for a
// colour it does not hold. Without a branch per pixel, this runs at the
// speed of the loads; four pixels a step keep several loads in flight.
void LookUpAll(ColourLookup::View lookup, const std::uint8_t* bytes, std::uint8_t* slots, std::size_t count) {
    std::size_t n = 0;
    for (; count - n >= 4; n += 4) {
        const std::uint8_t* triples = bytes + 3 * n;
        slots[n] = lookup.ValueAt(triples);
        slots[n + 1] = lookup.ValueAt(triples + 3);
        slots[n + 2] = lookup.ValueAt(triples + 6);
        slots[n + 3] = lookup.ValueAt(triples + 9);
    }
    for (; n < count; ++n) slots[n] = lookup.ValueAt(bytes + 3 * n);
}

}  // namespace

ColourTable::ColourTable() {
    positions_[0] = kPureGreen;
    RebuildLookup();
}

ColourTable ColourTable::WithPositions(const std::vector<PixelTriple>& colours) {
    if (colours.empty() || colours.size() > std::size_t{kLastStorablePosition} + 1) {
        throw std::invalid_argument("colour table: 1 to 255 colours by hand");
    }
    ColourTable table;
    table.positions_ = {};
    std::copy(colours.begin(), colours.end(), table.positions_.begin());
    table.last_ = static_cast<std::int32_t>(colours.size()) - 1;
    table.RebuildLookup();
    return table;
}

ColourTable::ColourTable(ColourTable&& other) noexcept
    : positions_(other.positions_),
      last_(other.last_),
      lookup_(std::move(other.lookup_)),
      unplaced_(other.unplaced_),
      unplacedSeen_(std::move(other.unplacedSeen_)) {
    other.LeaveNew();
}

ColourTable& ColourTable::operator=(ColourTable&& other) noexcept {
    if (this != &other) {
        positions_ = other.positions_;
        last_ = other.last_;
        lookup_ = std::move(other.lookup_);
        unplaced_ = other.unplaced_;
        unplacedSeen_ = std::move(other.unplacedSeen_);
        other.LeaveNew();
    }
    return *this;
}

// Without allocating, which a move may not: the lookup, taken away by the
// move, is built again on first use.
void ColourTable::LeaveNew() noexcept {
    positions_ = {};
    positions_[0] = kPureGreen;
    last_ = 1;
    unplaced_ = {};
    unplacedSeen_.clear();
}

// Enters the searched positions into a new lookup. Lower positions are
// entered last, so in a table whose positions repeat a colour the lowest
// one wins, as it would in a scan from position 0.
void ColourTable::RebuildLookup() {
    lookup_.Reset();
    const int searched = last_ < kLastStorablePosition ? last_ : kLastStorablePosition;
    for (int p = searched; p >= 0; --p) {
        const PixelTriple& colour = positions_[static_cast<std::size_t>(p)];
        lookup_.Enter(ColourLookup::KeyOf(colour.blue, colour.green, colour.red), static_cast<std::uint8_t>(p + 1));
    }
}

// A colour the lookup does not know: it takes the next position while there
// is one, and gets no value (0) otherwise.
std::uint8_t ColourTable::StoreNewColour(std::uint32_t key, PixelTriple colour) {
    if (last_ <= kLastStorablePosition) ++last_;
    if (last_ > kLastStorablePosition) return 0;
    const auto value = static_cast<std::uint8_t>(last_ + 1);
    positions_[static_cast<std::size_t>(last_)] = colour;
    lookup_.Enter(key, value);
    return value;
}

void ColourTable::NoteUnplaced(std::uint32_t key) {
    if (unplacedSeen_.empty()) unplacedSeen_.assign(std::size_t{1} << 24 >> 6, 0);
    std::uint64_t& word = unplacedSeen_[key >> 6];
    const std::uint64_t bit = std::uint64_t{1} << (key & 63);
    if ((word & bit) == 0) {
        word |= bit;
        ++unplaced_.colours;
    }
    ++unplaced_.pixels;
}

// Once the table is full, every 0 among `count` slots just filled is a
// pixel whose colour found no position.
void ColourTable::NoteUnplacedIn(const std::uint8_t* bytes, const std::uint8_t* slots, std::size_t count) {
    const std::uint8_t* const end = slots + count;
    for (const std::uint8_t* at = slots; at < end; ++at) {
        at = static_cast<const std::uint8_t*>(std::memchr(at, 0, static_cast<std::size_t>(end - at)));
        if (at == nullptr) return;
        NoteUnplaced(KeyAt(bytes + 3 * static_cast<std::size_t>(at - slots)));
    }
}

ColourTable CreateColourTable() {
    return ColourTable();
}

IndexStream CreateIndexStream(std::int64_t slots) {
    if (slots < 0) throw ERangeError();
    if (static_cast<std::uint64_t>(slots) > std::numeric_limits<std::size_t>::max()) throw EOutOfMemory();
    IndexStream stream;
    const auto size = static_cast<std::size_t>(slots);
    // calloc leaves large zeroed blocks to the system, which hands out
    // untouched pages as zero, so a large stream costs no clearing pass.
    stream.slots_.reset(static_cast<std::uint8_t*>(std::calloc(size == 0 ? 1 : size, 1)));
    if (!stream.slots_) throw EOutOfMemory();
    stream.size_ = size;
    stream.capacity_ = size;
    return stream;
}

void IndexStream::Place(std::size_t firstPixel, std::size_t slots) {
    if (slots > capacity_) throw std::length_error("index stream: more slots than it was created with");
    first_ = firstPixel;
    size_ = slots;
}

void ColourTable::AddPixel(IndexStream& stream, std::size_t i, PixelTriple triple) {
    if (!lookup_.IsReady()) RebuildLookup();
    const std::uint32_t key = ColourLookup::KeyOf(triple.blue, triple.green, triple.red);
    std::uint8_t value = lookup_.ValueOf(key);
    if (value == 0 && !IsFull()) value = StoreNewColour(key, triple);
    if (value == 0) NoteUnplaced(key);
    stream[i - stream.FirstPixel()] = value;
}

void ColourTable::AddPixels(IndexStream& stream, std::size_t first, const std::uint8_t* bytes, std::size_t count) {
    if (!lookup_.IsReady()) RebuildLookup();
    const ColourLookup::View lookup = lookup_.Viewed();
    std::uint8_t* const slots = stream.Data() + (first - stream.FirstPixel());
    for (std::size_t n = 0; n < count;) {
        LookUpAll(lookup, bytes + 3 * n, slots + n, count - n);
        // Once the table is full nothing is stored any more, and a colour the
        // lookup does not know reads 0, which is exactly its value.
        if (IsFull()) break;
        // Otherwise a 0 is a colour new to the table. The pixels before it
        // have their values; those after it are looked up again once it has
        // its position, since it may come again among them. That happens at
        // most 254 times for a whole image, once for every colour stored and
        // once for the one that fills the table.
        const void* unknown = std::memchr(slots + n, 0, count - n);
        if (unknown == nullptr) return;
        n = static_cast<std::size_t>(static_cast<const std::uint8_t*>(unknown) - slots);
        const std::uint8_t* triple = bytes + 3 * n;
        slots[n] = StoreNewColour(KeyAt(triple), PixelTriple{triple[0], triple[1], triple[2]});
        ++n;
    }
    // Before the table filled up every pixel got a position, so the 0s of
    // this run are exactly its unplaced pixels.
    if (IsFull()) NoteUnplacedIn(bytes, slots, count);
}

}  // namespace vorlent
