// Finds the palette index of a colour in constant time, for the colour
// table, which otherwise would have to compare every pixel with up to 255
// places (colour_table.h says how index and place relate).
//
// A colour is a 24-bit key: blue in bits 0-7, green in 8-15, red in 16-23.
// A direct table over its green and red bytes names a block of 256 indices,
// one for every blue byte. Only the colours the table holds are entered,
// at most 255, so at most 255 blocks are ever in use; block 0 stays all
// zeros and stands for every green and red pair with no colour entered.
// Looking a colour up is therefore two loads and no comparison, and a
// colour that was never entered reads 0 without a branch. The whole lookup
// takes 128 KiB, whatever the image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vorlent {

class ColourLookup {
public:
    // Holds nothing and may not be used until Reset.
    ColourLookup() = default;
    ColourLookup(const ColourLookup& other);
    ColourLookup& operator=(const ColourLookup& other);
    ColourLookup(ColourLookup&&) noexcept = default;
    ColourLookup& operator=(ColourLookup&&) noexcept = default;

    static std::uint32_t KeyOf(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
        return std::uint32_t{blue} | std::uint32_t{green} << 8 | std::uint32_t{red} << 16;
    }

    // Read access that keeps no pointer to the lookup itself: a loop that
    // stores bytes may change any byte as far as the compiler knows, so it
    // would reload the lookup's tables at every step, but not the view's.
    struct View {
        const std::uint8_t* blockOfGreenRed;
        const std::uint8_t* blocks;

        // The value entered for `key`, or 0 when none was.
        std::uint8_t ValueOf(std::uint32_t key) const {
            const std::size_t block = blockOfGreenRed[key >> 8];
            return blocks[block << 8 | (key & 0xFF)];
        }
        // The same for the colour whose blue, green and red bytes stand at
        // `triple`. Green and red, which pick the block, stand side by side
        // there in the order of a key's bits 8 to 23, so they come as one
        // 16-bit load, with no key to assemble.
        std::uint8_t ValueAt(const std::uint8_t* triple) const {
            const std::size_t greenRed = std::size_t{triple[1]} | std::size_t{triple[2]} << 8;
            return blocks[std::size_t{blockOfGreenRed[greenRed]} << 8 | triple[0]];
        }
    };
    // Stays valid, and sees later entries, for as long as the lookup is
    // neither reset nor moved from.
    View Viewed() const { return View{tables_->blockOfGreenRed, tables_->blocks}; }

    std::uint8_t ValueOf(std::uint32_t key) const { return Viewed().ValueOf(key); }

    // Enters `value` (1 to 255) for `key`, replacing what it had. Raises
    // std::length_error when a 256th green and red pair would need a block,
    // which cannot happen while every key holds a value of its own.
    void Enter(std::uint32_t key, std::uint8_t value);

    // Empties the lookup and makes it ready for use.
    void Reset();
    // False until Reset, and again after the lookup was moved from.
    bool IsReady() const { return tables_ != nullptr; }

private:
    struct Tables {
        std::uint8_t blockOfGreenRed[1 << 16];
        std::uint8_t blocks[256 * 256];
        std::size_t blocksInUse;  // block 0 included
    };
    std::unique_ptr<Tables> tables_;
};

}  // namespace vorlent
