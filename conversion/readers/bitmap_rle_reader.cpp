#include "conversion/readers/bitmap_rle_reader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "conversion/core/image_errors.h"
#include "conversion/core/pixel_budget.h"
#include "conversion/readers/bitmap24_reader.h"
#include "platform/exceptions.h"

namespace vorlent {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
// The bytes before the coded data, counted with it: the file headers and
// the largest palette.
constexpr std::uint64_t kHeaderAndPalette = 14 + 40 + 256 * 4;

// The coded bytes, read from the source a chunk at a time and never beyond
// the data's size, which is checked only as it is used: a size larger than
// the file fails as a cut-off file when the bytes are missing.
class CodedBytes {
public:
    CodedBytes(ByteSource& source, std::uint32_t size) : source_(source), unread_(size) {}

    std::uint8_t Next() {
        if (at_ == buffer_.size()) Refill();
        return buffer_[at_++];
    }

    // How many coded bytes were taken so far, the header's included: a
    // bound for what they may stand for.
    std::uint64_t Taken() const { return taken_ + at_; }

private:
    void Refill() {
        if (unread_ == 0)
            RaiseDamaged(ImageProblem::kDamagedBitmap, "the run-length data ends before its end-of-bitmap mark");
        // At most kReadChunk: fits any size_t.
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(unread_, kReadChunk));
        buffer_.resize(count);
        source_.ReadExact(buffer_.data(), count);
        unread_ -= count;
        taken_ += at_;
        at_ = 0;
    }

    ByteSource& source_;
    std::uint64_t unread_;
    std::vector<std::uint8_t> buffer_;
    std::size_t at_ = 0;
    std::uint64_t taken_ = 0;
};

class RunLengthRows : public PixelRows {
public:
    RunLengthRows(ByteSource& source, const FrameSize& frame, std::uint32_t bitsPerPixel,
                  std::vector<std::uint8_t> palette, std::uint32_t dataSize)
        : coded_(source, dataSize),
          frame_(frame),
          fourBits_(bitsPerPixel == 4),
          palette_(std::move(palette)),
          indices_(frame.width),
          // A row block of triples, at least one row (at most 65535 x 3
          // bytes).
          rowsPerBlock_(std::min<std::size_t>(RowsPerBlock(std::size_t{frame.width} * 3), frame.height)),
          triples_(rowsPerBlock_ * frame.width * 3) {}

    FrameSize Frame() const override { return frame_; }

    RowBlock NextRows(std::size_t most) override {
        const std::size_t rows = std::min(most, rowsPerBlock_);
        const std::size_t rowBytes = std::size_t{frame_.width} * 3;
        for (std::size_t r = 0; r < rows; ++r) {
            DecodeCheckedRow(indices_.data());
            ToTriples(triples_.data() + r * rowBytes);
        }
        if (rowsDone_ == frame_.height) CheckEnd();
        return RowBlock{triples_.data(), rowBytes, rows};
    }

    std::vector<std::uint8_t> EntryColours() const override { return PaletteColours(palette_); }

    // The rows' entries go into the triples' room, a byte a pixel.
    EntryBlock NextEntryRows(std::size_t most) override {
        const std::size_t rows = std::min(most, rowsPerBlock_);
        const std::size_t width = frame_.width;
        for (std::size_t r = 0; r < rows; ++r) {
            std::uint8_t* entries = triples_.data() + r * width;
            DecodeCheckedRow(entries);
            CheckEntriesInPalette(entries, width, palette_);
        }
        if (rowsDone_ == frame_.height) CheckEnd();
        return EntryBlock{triples_.data(), width, rows};
    }

private:
    void DecodeCheckedRow(std::uint8_t* indices) {
        DecodeRow(indices);
        // Checked as the rows come, since the data's real length shows
        // only as it is read: rows that an end mark or a delta fill
        // cost no bytes.
        const std::uint64_t pixels = std::uint64_t{rowsDone_} * frame_.width;
        if (!WithinPixelBudget(pixels, coded_.Taken() + kHeaderAndPalette)) {
            throw EUnreadableImage(ImageProblem::kTooManyPixels);
        }
    }

    // A run's pixels, `first` and `second` in turn, eight at a time: runs
    // are mostly short, and a fill the size of the run (a memset, which the
    // compiler makes a string instruction) costs more to start than to do.
    static void FillRun(std::uint8_t* to, std::uint8_t first, std::uint8_t second, std::size_t count) {
        const std::uint8_t eight[8] = {first, second, first, second, first, second, first, second};
        std::size_t i = 0;
        for (; count - i >= 8; i += 8) std::memcpy(to + i, eight, 8);
        for (; i < count; ++i) to[i] = eight[i % 2];
    }

    // Fills `indices` (a row's width) with the next row, from where the
    // last row left off.
    void DecodeRow(std::uint8_t* indices) {
        const std::size_t width = frame_.width;
        std::fill(indices, indices + width, std::uint8_t{0});
        const std::size_t row = rowsDone_++;
        if (ended_) return;
        if (rowsToSkip_ > 0) {
            --rowsToSkip_;
            return;
        }
        std::size_t x = startX_;
        startX_ = 0;
        for (;;) {
            const std::uint8_t count = coded_.Next();
            const std::uint8_t value = coded_.Next();
            if (count > 0) {
                if (count > width - x)
                    RaiseDamaged(ImageProblem::kDamagedBitmap, "a run goes past the end of row " + std::to_string(row));
                // RLE4: the high nibble first, then the low one, in turn.
                const auto first = fourBits_ ? static_cast<std::uint8_t>(value >> 4) : value;
                const auto second = fourBits_ ? static_cast<std::uint8_t>(value & 0x0F) : value;
                FillRun(indices + x, first, second, count);
                x += count;
                continue;
            }
            if (value == 0) return;  // end of line
            if (value == 1) {        // end of bitmap
                ended_ = true;
                return;
            }
            if (value == 2) {
                const std::uint8_t right = coded_.Next();
                const std::uint8_t onward = coded_.Next();
                if (right > width - x || onward >= frame_.height - row) {
                    RaiseDamaged(ImageProblem::kDamagedBitmap,
                                 "a delta moves beyond the picture in row " + std::to_string(row));
                }
                x += right;
                if (onward == 0) continue;
                rowsToSkip_ = onward - 1u;
                startX_ = x;
                return;
            }
            // Indices as they stand: `value` of them, in whole 16-bit words.
            if (value > width - x)
                RaiseDamaged(ImageProblem::kDamagedBitmap,
                             "an absolute run goes past the end of row " + std::to_string(row));
            const std::size_t bytes = fourBits_ ? (value + 1u) / 2 : value;
            for (std::size_t b = 0; b < bytes; ++b) {
                const std::uint8_t byte = coded_.Next();
                if (!fourBits_) {
                    indices[x++] = byte;
                    continue;
                }
                indices[x++] = static_cast<std::uint8_t>(byte >> 4);
                if (2 * b + 1 < value) indices[x++] = static_cast<std::uint8_t>(byte & 0x0F);
            }
            if (bytes % 2 != 0) coded_.Next();
        }
    }

    void ToTriples(std::uint8_t* out) const {
        const std::size_t entries = palette_.size() / 4;
        for (const std::uint8_t index : indices_) {
            if (index >= entries)
                RaiseDamaged(ImageProblem::kDamagedBitmap, "a pixel names a colour beyond the palette");
            std::memcpy(out, palette_.data() + 4 * std::size_t{index}, 3);
            out += 3;
        }
    }

    // After the last row's line end only the end-of-bitmap mark may
    // follow; anything else is data for rows that are not there.
    void CheckEnd() {
        if (ended_) return;
        const std::uint8_t count = coded_.Next();
        const std::uint8_t value = coded_.Next();
        if (count != 0 || value != 1)
            RaiseDamaged(ImageProblem::kDamagedBitmap, "run-length data goes beyond the last row");
        ended_ = true;
    }

    CodedBytes coded_;
    FrameSize frame_;
    bool fourBits_;
    std::vector<std::uint8_t> palette_;
    std::vector<std::uint8_t> indices_;
    std::size_t rowsPerBlock_;
    std::vector<std::uint8_t> triples_;
    std::size_t rowsDone_ = 0;
    std::size_t rowsToSkip_ = 0;
    std::size_t startX_ = 0;
    bool ended_ = false;
};

}  // namespace

std::unique_ptr<PixelRows> OpenRunLengthRows(ByteSource& source, const FrameSize& frame, std::uint32_t bitsPerPixel,
                                             std::vector<std::uint8_t> palette, std::uint32_t dataSize) {
    if (!frame.rowsBottomUp) RaiseDamaged(ImageProblem::kDamagedBitmap, "a run-length coded bitmap cannot be top-down");
    // The coded data has no length of its own but its marks; without the
    // header's size a damaged one could not be told from a cut-off file.
    if (dataSize == 0)
        RaiseDamaged(ImageProblem::kDamagedBitmap, "a run-length coded bitmap without the size of its data");
    return std::make_unique<RunLengthRows>(source, frame, bitsPerPixel, std::move(palette), dataSize);
}

}  // namespace vorlent
