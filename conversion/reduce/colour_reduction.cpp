#include "conversion/reduce/colour_reduction.h"

#include <libimagequant.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_set>
#include <utility>

#include "conversion/core/frame_file.h"
#include "conversion/core/image_errors.h"
#include "platform/exceptions.h"

namespace vorlent {

namespace {

constexpr PixelTriple kBlackTriple{0x00, 0x00, 0x00};

// Green weighs most and blue least, as the eye sees differences.
constexpr int kRedWeight = 3;
constexpr int kGreenWeight = 4;
constexpr int kBlueWeight = 2;

// The share of a pixel's error its neighbours take, in quarters (three),
// and the units the owed errors are kept in (the neighbours' sixteenths of
// quarters). Passing all of it on sprinkled noise over smooth areas: the
// mean CIEDE2000 of a plasma picture rose from 0.26 to 1.15, against 0.28
// with three quarters, which still dithers visibly.
constexpr int kErrorShare = 3;
constexpr int kErrorUnits = 16 * 4;

std::uint32_t Key(const PixelTriple& c) {
    return std::uint32_t{c.blue} | std::uint32_t{c.green} << 8 | std::uint32_t{c.red} << 16;
}

// The most pixels libimagequant takes: it refuses an image whose RGBA
// bytes pass INT_MAX.
constexpr std::uint64_t kMostPixels = INT_MAX / 4;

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

GatheredPicture::GatheredPicture(PixelRows& rows) : frame_(rows.Frame()) {
    const std::uint64_t pixels = std::uint64_t{frame_.width} * frame_.height;
    if (pixels > kMostPixels) throw EColourReduction(ReductionProblem::kTooLarge, 0);
    // Below INT_MAX / 4 pixels, their triples stay below 2^31 bytes: a
    // 32-bit size_t holds every size here.
    rowBytes_ = std::size_t{frame_.width} * 3;
    triples_.resize(static_cast<std::size_t>(pixels) * 3);
    for (std::size_t row = 0; row < frame_.height;) {
        const RowBlock block = rows.NextRows(frame_.height - row);
        for (std::size_t r = 0; r < block.rows; ++r) {
            std::uint8_t* to = triples_.data() + (row + r) * rowBytes_;
            std::memcpy(to, block.triples + r * block.stride, rowBytes_);
            for (std::size_t at = 0; at < rowBytes_; at += 3) {
                if (IsPureGreen(to + at)) ++green_;
            }
        }
        row += block.rows;
    }
    partlyTransparent_ = rows.PartlyTransparentPixels();
    transparent_ = rows.TransparentPixels();
}

bool GatheredPicture::FitsIn(int places) const {
    ColourTable table = CreateColourTable();
    const std::size_t width = frame_.width;
    if (width == 0 || frame_.height == 0) return true;
    IndexStream scratch = CreateIndexStream(std::int64_t(width));
    for (std::size_t row = 0; row < frame_.height; ++row) {
        scratch.Place(row * width, width);
        AddPixels(table, scratch, row * width, Row(row), width);
        if (table.IsFull()) return false;
    }
    // Positions 2 to SearchBound() hold the picture's own colours.
    return table.SearchBound() - 1 <= places;
}

ReducedPalette::ReducedPalette(std::vector<PixelTriple> colours) : colours_(std::move(colours)) {
    for (std::size_t place = 1; place < colours_.size(); ++place) {
        const PixelTriple& c = colours_[place];
        byGreen_.push_back(Entry{c.green, c.blue, c.red, static_cast<std::uint8_t>(place)});
    }
    std::sort(byGreen_.begin(), byGreen_.end(), [](const Entry& a, const Entry& b) {
        return a.green != b.green ? a.green < b.green : a.place < b.place;
    });
}

int ColourDistance(int blue1, int green1, int red1, int blue2, int green2, int red2) {
    const int b = blue1 - blue2;
    const int g = green1 - green2;
    const int r = red1 - red2;
    return kRedWeight * r * r + kGreenWeight * g * g + kBlueWeight * b * b;
}

std::uint8_t ReducedPalette::Nearest(int blue, int green, int red) const {
    int best = std::numeric_limits<int>::max();
    std::uint8_t bestPlace = 0;
    const auto consider = [&](const Entry& e) {
        const int d = ColourDistance(e.blue, e.green, e.red, blue, green, red);
        if (d < best || (d == best && e.place < bestPlace)) {
            best = d;
            bestPlace = e.place;
        }
    };
    const auto start =
        std::lower_bound(byGreen_.begin(), byGreen_.end(), green, [](const Entry& e, int g) { return e.green < g; });
    // Beyond a green difference whose share alone exceeds the best distance
    // nothing can be nearer; an equal one may still be a lower place.
    for (auto e = start; e != byGreen_.end(); ++e) {
        const int g = e->green - green;
        if (kGreenWeight * g * g > best) break;
        consider(*e);
    }
    for (auto e = start; e != byGreen_.begin();) {
        --e;
        const int g = e->green - green;
        if (kGreenWeight * g * g > best) break;
        consider(*e);
    }
    return bestPlace;
}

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

PixelMapper::PixelMapper(const ReducedPalette& palette, std::size_t width, bool dither)
    : palette_(palette),
      width_(width),
      dither_(dither),
      cacheKeys_(std::size_t{1} << 14, 0),
      cachePlaces_(std::size_t{1} << 14, 0) {
    if (dither_) {
        thisRow_.assign((width + 2) * 3, 0);
        nextRow_.assign((width + 2) * 3, 0);
    }
}

std::uint8_t PixelMapper::CachedNearest(int blue, int green, int red) {
    // Bit 24 marks a slot in use, so the empty slot matches no colour.
    const std::uint32_t key = std::uint32_t(blue) | std::uint32_t(green) << 8 | std::uint32_t(red) << 16 | 1u << 24;
    const std::size_t slot = (key * 2654435761u) >> 18;
    if (cacheKeys_[slot] != key) {
        cacheKeys_[slot] = key;
        cachePlaces_[slot] = palette_.Nearest(blue, green, red);
    }
    return cachePlaces_[slot];
}

void PixelMapper::MapRow(const std::uint8_t* triples, std::uint8_t* values) {
    if (dither_) {
        MapDithered(triples, values);
    } else {
        MapPlain(triples, values);
    }
}

void PixelMapper::MapPlain(const std::uint8_t* triples, std::uint8_t* values) {
    for (std::size_t x = 0; x < width_; ++x, triples += 3) {
        values[x] = IsPureGreen(triples) ? 1 : CachedNearest(triples[0], triples[1], triples[2]) + 1;
    }
}

void PixelMapper::MapDithered(const std::uint8_t* triples, std::uint8_t* values) {
    const std::vector<PixelTriple>& colours = palette_.Colours();
    std::fill(nextRow_.begin(), nextRow_.end(), 0);
    const std::ptrdiff_t width = static_cast<std::ptrdiff_t>(width_);
    const std::ptrdiff_t step = leftToRight_ ? 1 : -1;
    std::ptrdiff_t x = leftToRight_ ? 0 : width - 1;
    for (std::ptrdiff_t n = 0; n < width; ++n, x += step) {
        const std::uint8_t* triple = triples + 3 * x;
        // Errors are kept one pixel off, so the spare ends take what
        // would fall outside the row.
        std::int32_t* here = thisRow_.data() + 3 * (x + 1);
        if (IsPureGreen(triple)) {
            // What reached it is dropped, and it owes nothing: no error
            // runs into or through a transparent pixel.
            values[x] = 1;
            continue;
        }
        int wanted[3];
        for (int c = 0; c < 3; ++c) {
            // Rounded to the nearest level, halves away from zero.
            const std::int32_t owed = here[c] >= 0 ? (here[c] + kErrorUnits / 2) / kErrorUnits
                                                   : -((-here[c] + kErrorUnits / 2) / kErrorUnits);
            wanted[c] = std::clamp(triple[c] + owed, 0, 255);
        }
        const std::uint8_t place = CachedNearest(wanted[0], wanted[1], wanted[2]);
        values[x] = static_cast<std::uint8_t>(place + 1);
        const PixelTriple& got = colours[place];
        const int error[3] = {(wanted[0] - got.blue) * kErrorShare, (wanted[1] - got.green) * kErrorShare,
                              (wanted[2] - got.red) * kErrorShare};
        std::int32_t* ahead = here + 3 * step;
        std::int32_t* below = nextRow_.data() + 3 * (x + 1);
        for (int c = 0; c < 3; ++c) {
            ahead[c] += error[c] * 7;
            below[c - 3 * step] += error[c] * 3;
            below[c] += error[c] * 5;
            below[c + 3 * step] += error[c] * 1;
        }
    }
    std::swap(thisRow_, nextRow_);
    leftToRight_ = !leftToRight_;
}

ReducedConversion::ReducedConversion(const GatheredPicture& picture, const ReducedPalette& palette, bool dither)
    : picture_(picture),
      table_(ColourTable::WithPositions(palette.Colours())),
      mapper_(palette, picture.Frame().width, dither),
      // At most 256 KiB plus a row, as in the exact conversion.
      stream_(CreateIndexStream(std::int64_t(RowsPerWrite(picture.Frame()) * picture.Frame().width))) {}

void ReducedConversion::WriteTo(ByteSink& output) {
    const FrameSize frame = picture_.Frame();
    const std::size_t width = frame.width;
    const std::size_t rowsPerStream = stream_.Capacity() / width;
    for (std::size_t firstRow = 0; firstRow < frame.height;) {
        const std::size_t rows = std::min(rowsPerStream, frame.height - firstRow);
        stream_.Place(firstRow * width, rows * width);
        for (std::size_t r = 0; r < rows; ++r) mapper_.MapRow(picture_.Row(firstRow + r), stream_.Data() + r * width);
        WriteFrameFile(output, frame, table_, stream_);
        firstRow += rows;
    }
}

RowBlock GatheredRows::NextRows(std::size_t most) {
    const FrameSize frame = picture_.Frame();
    RowBlock block{picture_.Row(next_), std::size_t{frame.width} * 3, std::min(most, frame.height - next_)};
    next_ += block.rows;
    return block;
}

}  // namespace vorlent
