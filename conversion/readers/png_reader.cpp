#include "conversion/readers/png_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "conversion/core/image_errors.h"
#include "conversion/core/spng_glue.h"
#include "platform/exceptions.h"

namespace vorlent {

const std::uint8_t kPngSignature[kPngSignatureSize] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

namespace {

constexpr std::uint32_t kIhdrLength = 13;
// Text, profiles and other ancillary chunks libspng keeps: a chunk may
// inflate to 1 MiB, and all kept together take 4 MiB at most. An image
// with more than that is refused rather than let memory follow it.
constexpr std::size_t kChunkInflateLimit = std::size_t{1} << 20;
constexpr std::size_t kChunkCacheLimit = std::size_t{4} << 20;
// The widest and tallest picture a frame takes.
constexpr std::uint32_t kMostSide = std::numeric_limits<std::uint16_t>::max();

std::uint32_t Get32BigEndian(const std::uint8_t* at) {
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
}

bool IsValidDepth(std::uint32_t colourType, std::uint32_t depth) {
    switch (colourType) {
        case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;  // grey
        case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;                 // palette
        case 2:                                                                              // RGB
        case 4:                                                                              // grey, alpha
        case 6: return depth == 8 || depth == 16;                                            // RGBA
        default: return false;
    }
}

// Reads the signature and the header chunk, as the file's start, and
// refuses a damaged header before libspng is given the file, for what
// libspng would tell otherwise: it reads signature and header in one go,
// so a short file whose first chunk is no header would seem cut off; and
// it looks at the width and height before the other fields and the
// checksum, so a header damaged in its width, or wrong in its depth too,
// would seem only too large. The width and height are libspng's to check,
// against the limits set on its context. Returns the colour type.
std::uint32_t CheckHeaderChunk(ByteSource& source) {
    std::uint8_t start[kPngSignatureSize + 8 + kIhdrLength + 4];
    std::uint8_t* head = start + kPngSignatureSize;
    source.ReadExact(start, kPngSignatureSize + 8);
    if (std::memcmp(head + 4, "IHDR", 4) != 0) RaiseDamaged(ImageProblem::kDamagedPng);  // IHDR first
    if (Get32BigEndian(head) != kIhdrLength) RaiseDamaged(ImageProblem::kDamagedPng);
    source.ReadExact(head + 8, kIhdrLength + 4);
    const std::uint8_t* ihdr = head + 8;
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // A fuzzer could hardly get past the sums: its builds skip them.
    const uLong sum = crc32(0L, head + 4, 4 + kIhdrLength);
    if (Get32BigEndian(ihdr + kIhdrLength) != static_cast<std::uint32_t>(sum)) RaiseDamaged(ImageProblem::kDamagedPng);
#endif
    const std::uint32_t depth = ihdr[8];
    const std::uint32_t colourType = ihdr[9];
    const std::uint32_t compression = ihdr[10];
    const std::uint32_t filter = ihdr[11];
    const std::uint32_t interlace = ihdr[12];
    if (!IsValidDepth(colourType, depth)) RaiseDamaged(ImageProblem::kDamagedPng);
    if (compression != 0) RaiseDamaged(ImageProblem::kDamagedPng);
    if (filter != 0) RaiseDamaged(ImageProblem::kDamagedPng);
    if (interlace > 1) RaiseDamaged(ImageProblem::kDamagedPng);
    source.Seek(0);
    return colourType;
}

// Whether libspng refused the header for its width or height: 0, beyond
// what PNG allows, or beyond the limits we set.
bool IsSizeRefusal(int status) {
    return status == SPNG_EWIDTH || status == SPNG_EHEIGHT || status == SPNG_EUSER_WIDTH || status == SPNG_EUSER_HEIGHT;
}

// Sees every byte libspng reads, in order, and follows the chunks, to
// refuse the palette where libspng would take it: twice, or in a grey image.
class ChunkWatch {
public:
    explicit ChunkWatch(std::uint32_t colourType) : colourType_(colourType) {}

    void Take(const std::uint8_t* bytes, std::size_t count) {
        while (count > 0) {
            std::size_t used = 0;
            if (phase_ == Phase::kHead) {
                used = std::min(count, sizeof head_ - done_);
                std::memcpy(head_ + done_, bytes, used);
                done_ += used;
                if (done_ == sizeof head_) HeadComplete();
            } else {
                used = static_cast<std::size_t>(std::min<std::uint64_t>(count, left_));
                left_ -= used;
                if (left_ == 0) Enter(Phase::kHead);
            }
            bytes += used;
            count -= used;
        }
    }

private:
    enum class Phase { kHead, kSkip };

    void Enter(Phase phase) {
        phase_ = phase;
        done_ = 0;
    }

    void HeadComplete() {
        const std::uint8_t* type = head_ + 4;
        if (std::memcmp(type, "PLTE", 4) == 0) {
            // Grey images have no palette; no image has two.
            if (seenPalette_ || colourType_ == 0 || colourType_ == 4) RaiseDamaged(ImageProblem::kDamagedPng);
            seenPalette_ = true;
        }
        // The chunk's data and checksum.
        left_ = std::uint64_t{Get32BigEndian(head_)} + 4;
        Enter(Phase::kSkip);
    }

    std::uint32_t colourType_;
    // The signature first: as long as a chunk's data and checksum.
    Phase phase_ = Phase::kSkip;
    std::uint64_t left_ = kPngSignatureSize;
    std::size_t done_ = 0;
    std::uint8_t head_[8] = {};
    bool seenPalette_ = false;
};

class PngRows : public PixelRows {
public:
    PngRows(ByteSource& source, const AlphaRule& alpha)
        : source_(source), watch_(CheckHeaderChunk(source)), context_(CreateSpngContext(0)), alpha_(alpha) {
        spng_ctx* ctx = context_.get();
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
        spng_set_crc_action(ctx, SPNG_CRC_USE, SPNG_CRC_USE);
#else
        // A wrong checksum is damage, in any chunk.
        spng_set_crc_action(ctx, SPNG_CRC_ERROR, SPNG_CRC_ERROR);
#endif
        spng_set_chunk_limits(ctx, kChunkInflateLimit, kChunkCacheLimit);
        // PNG allows sides up to 2^31 - 1; a frame takes 65535 at most.
        spng_set_image_limits(ctx, kMostSide, kMostSide);
        spng_set_png_stream(ctx, &PngRows::Read, this);

        spng_ihdr ihdr{};
        const int header = spng_get_ihdr(ctx, &ihdr);
        if (IsSizeRefusal(header)) throw ERangeError();
        Check(header);
        // Within the limits set above.
        frame_.width = static_cast<std::uint16_t>(ihdr.width);
        frame_.height = static_cast<std::uint16_t>(ihdr.height);
        frame_.rowsBottomUp = false;
        depth_ = ihdr.bit_depth;
        paletted_ = ihdr.color_type == SPNG_COLOR_TYPE_INDEXED;
        interlaced_ = ihdr.interlace_method != 0;

        // Palette images come as their indices, so that an index beyond the
        // palette is seen; all others as RGBA, 8 bits a sample.
        const int format = paletted_ ? SPNG_FMT_PNG : SPNG_FMT_RGBA8;
        const int flags = paletted_ ? 0 : SPNG_DECODE_TRNS;
        const std::size_t width = frame_.width;
        // At most 65535 x 4 bytes.
        rowBytes_ = paletted_ ? (width * depth_ + 7) / 8 : width * 4;
        if (interlaced_) {
            if (std::uint64_t{frame_.width} * frame_.height > kMaxInterlacedPixels) {
                throw EUnreadableImage(ImageProblem::kInterlacedTooLarge);
            }
            // Below the cap, the whole image fits a 32-bit size_t.
            whole_.resize(rowBytes_ * frame_.height);
            Check(spng_decode_image(ctx, whole_.data(), whole_.size(), format, flags));
        } else {
            Check(spng_decode_image(ctx, nullptr, 0, format, flags | SPNG_DECODE_PROGRESSIVE));
            row_.resize(rowBytes_);
        }
        if (paletted_) ReadPalette();
        rowsPerBlock_ = RowsPerBlock(width * 3);
        triples_.resize(std::min<std::size_t>(rowsPerBlock_, frame_.height) * width * 3);
    }

    FrameSize Frame() const override {
        return frame_;
    }
    std::uint64_t TransparentPixels() const override {
        return transparent_;
    }
    std::uint64_t PartlyTransparentPixels() const override {
        return partlyTransparent_;
    }
    std::vector<std::uint8_t> PlacesInOrder() const override {
        return placesInOrder_;
    }

    RowBlock NextRows(std::size_t most) override {
        const std::size_t rows = std::min(most, rowsPerBlock_);
        const std::size_t rowTriples = std::size_t{frame_.width} * 3;
        for (std::size_t r = 0; r < rows; ++r) {
            const std::uint8_t* decoded = nullptr;
            if (interlaced_) {
                decoded = whole_.data() + rowsDone_ * rowBytes_;
            } else {
                const int result = spng_decode_row(context_.get(), row_.data(), row_.size());
                if (result != SPNG_EOI) Check(result);
                decoded = row_.data();
            }
            ConvertRow(decoded, triples_.data() + r * rowTriples);
            ++rowsDone_;
        }
        // The chunks after the image data, up to IEND: image data beyond
        // the last row is skipped there, not inflated.
        if (rowsDone_ == frame_.height) Check(spng_decode_chunks(context_.get()));
        return RowBlock{triples_.data(), rowTriples, rows};
    }

private:
    static int Read(spng_ctx*, void* user, void* into, std::size_t length) {
        auto* self = static_cast<PngRows*>(user);
        // Carried past libspng, which sees only that reading failed.
        return self->carrier_.Carry([&] {
            self->source_.ReadExact(into, length);
            self->watch_.Take(static_cast<const std::uint8_t*>(into), length);
        });
    }

    // A failure libspng reports is damage, in its own words.
    void Check(int result) const {
        carrier_.Check(result,
                       [](const std::string& cause) { return EUnreadableImage(ImageProblem::kDamagedPng, cause); });
    }

    void ReadPalette() {
        spng_plte plte{};
        Check(spng_get_plte(context_.get(), &plte));
        spng_trns trns{};
        const bool hasTransparency = spng_get_trns(context_.get(), &trns) == 0;
        entries_ = plte.n_entries;
        for (std::uint32_t e = 0; e < plte.n_entries; ++e) {
            std::uint8_t* entry = palette_ + 4 * e;
            entry[0] = plte.entries[e].blue;
            entry[1] = plte.entries[e].green;
            entry[2] = plte.entries[e].red;
            entry[3] = hasTransparency && e < trns.n_type3_entries ? trns.type3_alpha[e] : 0xFF;
        }
        FindPlacesInOrder();
    }

    // A sprite's pictures carry its palette: the transparent pure green at
    // entry 0 and black at 1, or one entry later where the sprite's palette
    // starts one entry before its colour table (frame_file.h). Entries past
    // the table's 255 places must be black, as its last place is.
    void FindPlacesInOrder() {
        const auto isEntry = [&](std::uint32_t e, std::uint8_t blue, std::uint8_t green, std::uint8_t red,
                                 std::uint8_t alpha) {
            const std::uint8_t* entry = palette_ + 4 * e;
            return e < entries_ && entry[0] == blue && entry[1] == green && entry[2] == red && entry[3] == alpha;
        };
        for (std::uint32_t first = 0; first < 2; ++first) {
            if (!isEntry(first, kPureGreenBlue, kPureGreenGreen, kPureGreenRed, 0) ||
                !isEntry(first + 1, 0, 0, 0, 0xFF))
                continue;
            std::uint32_t end = entries_;
            while (end > first + 2 && isEntry(end - 1, 0, 0, 0, 0xFF)) --end;
            if (end - first > 255) return;
            for (std::uint32_t e = first; e < end; ++e)
                placesInOrder_.insert(placesInOrder_.end(), palette_ + 4 * e, palette_ + 4 * e + 3);
            return;
        }
    }

    void ConvertRow(const std::uint8_t* row, std::uint8_t* out) {
        const std::size_t width = frame_.width;
        // A copy of its own, which no store through `out` can change.
        const AlphaRule alpha = alpha_;
        std::uint64_t partly = 0;
        std::uint64_t transparent = 0;
        if (!paletted_) {
            for (std::size_t x = 0; x < width; ++x, out += 3, row += 4) {
                partly += StoreDecided(out, row[2], row[1], row[0], row[3], alpha);
                transparent += static_cast<std::uint32_t>(alpha.MakesTransparent(row[3]));
            }
        } else {
            const std::uint32_t valueMask = (1u << depth_) - 1;
            for (std::size_t x = 0; x < width; ++x, out += 3) {
                // Samples fill each byte from its top bits down.
                const std::size_t bit = x * depth_;
                const std::uint32_t index = (row[bit / 8] >> (8 - depth_ - bit % 8)) & valueMask;
                if (index >= entries_) RaiseDamaged(ImageProblem::kDamagedPng);
                const std::uint8_t* entry = palette_ + 4 * index;
                partly += StoreDecided(out, entry[0], entry[1], entry[2], entry[3], alpha);
                transparent += static_cast<std::uint32_t>(alpha.MakesTransparent(entry[3]));
            }
        }
        partlyTransparent_ += partly;
        transparent_ += transparent;
    }

    ByteSource& source_;
    ChunkWatch watch_;
    SpngContext context_;
    SpngCarrier carrier_;
    AlphaRule alpha_;
    FrameSize frame_;
    std::uint32_t depth_ = 0;
    bool paletted_ = false;
    bool interlaced_ = false;
    std::size_t rowBytes_ = 0;
    std::vector<std::uint8_t> row_;    // one decoded row
    std::vector<std::uint8_t> whole_;  // an interlaced image's rows
    std::size_t rowsPerBlock_ = 1;
    std::vector<std::uint8_t> triples_;
    std::size_t rowsDone_ = 0;
    std::uint8_t palette_[4 * 256] = {};  // blue, green, red, alpha per entry
    std::uint32_t entries_ = 0;
    std::vector<std::uint8_t> placesInOrder_;
    std::uint64_t partlyTransparent_ = 0;
    std::uint64_t transparent_ = 0;
};

}  // namespace

std::unique_ptr<PixelRows> OpenPng(ByteSource& source, const AlphaRule& alpha) {
    return std::make_unique<PngRows>(source, alpha);
}

}  // namespace vorlent
