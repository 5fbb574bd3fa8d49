#include "conversion/reduce/palette_choice.h"

#include <libimagequant.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "conversion/core/colour_table.h"
#include "conversion/core/image_errors.h"
#include "platform/exceptions.h"

namespace vorlent {

namespace {

constexpr PixelTriple kBlackTriple{0x00, 0x00, 0x00};

std::uint32_t Key(const PixelTriple& c) {
    return std::uint32_t{c.blue} | std::uint32_t{c.green} << 8 | std::uint32_t{c.red} << 16;
}

// Rows for libimagequant, made from the gathered triples as it asks for
// them, so the picture is never held twice. Pure green, the transparent
// colour, goes in as fully transparent: the library then leaves its choice
// of colours to the opaque pixels.
struct LibraryRows {
    const GatheredPicture* picture;
};

void FillLibraryRow(liq_color rowOut[], int row, int width, void* user) {
    const auto* rows = static_cast<const LibraryRows*>(user);
    const std::uint8_t* triple = rows->picture->Row(static_cast<std::size_t>(row));
    for (int x = 0; x < width; ++x, triple += 3) {
        if (IsPureGreen(triple)) {
            rowOut[x] = liq_color{0, 0, 0, 0};
        } else {
            rowOut[x] = liq_color{triple[2], triple[1], triple[0], 255};
        }
    }
}

[[noreturn]] void RaiseLibraryError(liq_error error) {
    if (error == LIQ_OUT_OF_MEMORY) throw EOutOfMemory();
    throw EColourReduction(ReductionProblem::kLibraryFailed, static_cast<int>(error));
}

struct AttrFree {
    void operator()(liq_attr* p) const { liq_attr_destroy(p); }
};
struct ImageFree {
    void operator()(liq_image* p) const { liq_image_destroy(p); }
};
struct ResultFree {
    void operator()(liq_result* p) const { liq_result_destroy(p); }
};

}  // namespace

ReducedPalette ChoosePalette(const GatheredPicture& picture, const ReductionOptions& options) {
    const FrameSize frame = picture.Frame();
    bool transparent = false;
    for (std::size_t row = 0; row < frame.height && !transparent; ++row) {
        const std::uint8_t* triple = picture.Row(row);
        for (std::size_t x = 0; x < frame.width; ++x, triple += 3) {
            if (IsPureGreen(triple)) {
                transparent = true;
                break;
            }
        }
    }

    const std::unique_ptr<liq_attr, AttrFree> attr(liq_attr_create());
    if (!attr) throw EOutOfMemory();
    // Black is a fixed place of the table, so the library counts it as
    // chosen; the transparent pixels take one colour of their own, which
    // is dropped, since place 0 is theirs.
    const int asked = options.colours + 1 + (transparent ? 1 : 0);
    if (const liq_error error = liq_set_max_colors(attr.get(), asked); error != LIQ_OK) RaiseLibraryError(error);
    LibraryRows rows{&picture};
    const std::unique_ptr<liq_image, ImageFree> image(
        liq_image_create_custom(attr.get(), FillLibraryRow, &rows, frame.width, frame.height, 0));
    // The size was checked when the picture was gathered; a refusal now
    // can only be for memory.
    if (!image) throw EOutOfMemory();
    if (const liq_error error = liq_image_add_fixed_color(image.get(), liq_color{0, 0, 0, 255}); error != LIQ_OK) {
        RaiseLibraryError(error);
    }
    liq_result* quantized = nullptr;
    if (const liq_error error = liq_image_quantize(image.get(), attr.get(), &quantized); error != LIQ_OK) {
        RaiseLibraryError(error);
    }
    const std::unique_ptr<liq_result, ResultFree> result(quantized);
    const liq_palette* chosen = liq_get_palette(result.get());
    if (!chosen) RaiseLibraryError(LIQ_OUT_OF_MEMORY);

    std::vector<PixelTriple> colours = {kPureGreen, kBlackTriple};
    std::unordered_set<std::uint32_t> seen = {Key(kPureGreen), Key(kBlackTriple)};
    for (unsigned i = 0; i < chosen->count && colours.size() < std::size_t(options.colours) + 2; ++i) {
        const liq_color& c = chosen->entries[i];
        if (c.a < 255) continue;
        PixelTriple colour{c.b, c.g, c.r};
        // Pure green anywhere but place 0 would show transparent; the
        // nearest other green stands in for it.
        if (colour == kPureGreen) colour.green = 0xFE;
        if (seen.insert(Key(colour)).second) colours.push_back(colour);
    }
    return ReducedPalette(std::move(colours));
}

}  // namespace vorlent
