/*
 * Builds, copies and fills the two-level table from colour key to byte value; Reset must precede
 * Enter, which uses the tables unchecked.
 */
#include "conversion/core/colour_lookup.h"

#include <stdexcept>

namespace vorlent {

void ColourLookup::Reset() {
    tables_.reset(new Tables());
    tables_->blocksInUse = 1;
}

ColourLookup::ColourLookup(const ColourLookup& other) : tables_(other.tables_ ? new Tables(*other.tables_) : nullptr) {}

ColourLookup& ColourLookup::operator=(const ColourLookup& other) {
    if (this != &other) tables_.reset(other.tables_ ? new Tables(*other.tables_) : nullptr);
    return *this;
}

void ColourLookup::Enter(std::uint32_t key, std::uint8_t value) {
    std::uint8_t& block = tables_->blockOfGreenRed[(key >> 8) & 0xFFFF];
    if (block == 0) {
        if (tables_->blocksInUse == 256) throw std::length_error("colour lookup: more than 255 blocks");
        block = static_cast<std::uint8_t>(tables_->blocksInUse++);
    }
    // If key 0x00FF00 is entered first, its pair 0x00FF gets block 1 and its value lands at index
    // 256.
    tables_->blocks[std::size_t{block} << 8 | (key & 0xFF)] = value;
}

}  // namespace vorlent
