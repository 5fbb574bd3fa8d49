#include "conversion/readers/gif_reader.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "conversion/core/image_errors.h"
#include "conversion/core/pixel_budget.h"
#include "platform/exceptions.h"

namespace vorlent {

bool IsGifSignature(const std::uint8_t* first6) {
    return std::memcmp(first6, "GIF87a", kGifSignatureSize) == 0 ||
           std::memcmp(first6, "GIF89a", kGifSignatureSize) == 0;
}

namespace {

// giflib counts an image's pixels in a long, which has 32 bits on Windows
// and 32-bit x86: a larger image is refused before its first line is asked
// for.
constexpr std::uint64_t kMostImagePixels = std::numeric_limits<std::int32_t>::max();
// Past this many pixels no file is large enough for the budget, and the
// count stays far from overflowing (pixel_budget.h).
constexpr std::uint64_t kBudgetCeiling = std::uint64_t{1} << 56;

struct GifClose {
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};

using GifFile = std::unique_ptr<GifFileType, GifClose>;

// A rectangle of the screen: columns [left, right), rows [top, bottom).
struct ScreenRect {
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t right = 0;
    std::uint32_t bottom = 0;

    std::uint32_t Width() const { return right - left; }
    std::uint32_t Height() const { return bottom - top; }
};

// The row of the image that its `line`th stored line belongs to: an
// interlaced image stores every 8th row from row 0, then every 8th from
// row 4, every 4th from row 2 and every 2nd from row 1.
std::uint32_t InterlacedRow(std::uint32_t line, std::uint32_t height) {
    static const std::uint32_t kStart[4] = {0, 4, 2, 1};
    static const std::uint32_t kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        const std::uint32_t lines = height > kStart[pass] ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
        if (line < lines) return kStart[pass] + line * kStep[pass];
        line -= lines;
    }
    return height;  // beyond the image: not reached for line < height
}

// The screen as each frame shows it, handed out row by row: blue, green,
// red per pixel (pure green where transparent) and, beside it, whether
// each pixel is painted.
class ScreenRows : public PixelRows {
public:
    explicit ScreenRows(FrameSize screen)
        : frame_(screen),
          rowBytes_(std::size_t{screen.width} * 3),
          rowsPerBlock_(RowsPerBlock(std::size_t{screen.width} * 3)) {}

    FrameSize Frame() const override { return frame_; }
    std::uint64_t TransparentPixels() const override { return transparent_; }

    RowBlock NextRows(std::size_t most) override {
        const std::size_t rows = std::min(most, rowsPerBlock_);
        const std::size_t width = frame_.width;
        const std::uint8_t* painted = painted_.data() + rowsDone_ * width;
        const std::size_t pixels = rows * width;
        transparent_ += static_cast<std::uint64_t>(std::count(painted, painted + pixels, std::uint8_t{0}));
        const RowBlock block{triples_.data() + rowsDone_ * rowBytes_, rowBytes_, rows};
        rowsDone_ += rows;
        return block;
    }

    // Memory for the screen, all transparent; called once, before the
    // first frame is drawn.
    void Allocate() {
        const std::uint64_t pixels = std::uint64_t{frame_.width} * frame_.height;
        // A 32-bit process cannot hold a screen of 65535 x 65535 (16 GiB).
        if (pixels * 4 > static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max())) {
            throw EOutOfMemory("a GIF screen of " + std::to_string(frame_.width) + " x " +
                               std::to_string(frame_.height) + " pixels, more than this program can hold");
        }
        triples_.resize(static_cast<std::size_t>(pixels) * 3);
        painted_.assign(static_cast<std::size_t>(pixels), 0);
        Clear(ScreenRect{0, 0, frame_.width, frame_.height});
    }

    bool Allocated() const { return !painted_.empty(); }

    // The next frame is handed out from its top row.
    void Restart() {
        rowsDone_ = 0;
        transparent_ = 0;
    }

    // Makes the rectangle transparent.
    void Clear(const ScreenRect& rect) {
        if (rect.Width() == 0) return;
        if (transparentRow_.empty()) {
            transparentRow_.resize(rowBytes_);
            for (std::size_t x = 0; x < rowBytes_; x += 3) StoreTriple(&transparentRow_[x], 0, 0, 0, 0);
        }
        for (std::uint32_t y = rect.top; y < rect.bottom; ++y) {
            std::memcpy(Triple(rect.left, y), transparentRow_.data(), std::size_t{rect.Width()} * 3);
            std::memset(Painted(rect.left, y), 0, rect.Width());
        }
    }

    // Copies the rectangle out (triples, then the painted marks) or back.
    void SaveTo(const ScreenRect& rect, std::vector<std::uint8_t>& saved) {
        saved.resize(std::size_t{rect.Width()} * rect.Height() * 4);
        if (saved.empty()) return;
        std::uint8_t* out = saved.data();
        for (std::uint32_t y = rect.top; y < rect.bottom; ++y, out += rect.Width() * 4) {
            std::memcpy(out, Triple(rect.left, y), rect.Width() * 3);
            std::memcpy(out + rect.Width() * 3, Painted(rect.left, y), rect.Width());
        }
    }

    void RestoreFrom(const ScreenRect& rect, const std::vector<std::uint8_t>& saved) {
        if (saved.empty()) return;
        const std::uint8_t* in = saved.data();
        for (std::uint32_t y = rect.top; y < rect.bottom; ++y, in += rect.Width() * 4) {
            std::memcpy(Triple(rect.left, y), in, rect.Width() * 3);
            std::memcpy(Painted(rect.left, y), in + rect.Width() * 3, rect.Width());
        }
    }

    std::uint8_t* Triple(std::uint32_t x, std::uint32_t y) { return triples_.data() + y * rowBytes_ + x * 3; }
    std::uint8_t* Painted(std::uint32_t x, std::uint32_t y) {
        return painted_.data() + std::size_t{y} * frame_.width + x;
    }

private:
    FrameSize frame_;
    std::size_t rowBytes_;
    std::size_t rowsPerBlock_;
    std::vector<std::uint8_t> triples_;
    std::vector<std::uint8_t> painted_;         // 1 where an image has painted the pixel
    std::vector<std::uint8_t> transparentRow_;  // a row of transparent pixels, to clear from
    std::size_t rowsDone_ = 0;
    std::uint64_t transparent_ = 0;
};

class GifFrames : public FrameSequence {
public:
    explicit GifFrames(ByteSource& source) : source_(source), gif_(Open(source, *this)), screen_(ScreenSize()) {}

    PixelRows* NextFrame() override {
        if (ended_) return nullptr;
        if (framesDone_ > 0) Dispose();
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        for (;;) {
            GifRecordType type = UNDEFINED_RECORD_TYPE;
            Check(DGifGetRecordType(gif_.get(), &type));
            if (type == EXTENSION_RECORD_TYPE) {
                ReadExtension(control);
            } else if (type == IMAGE_DESC_RECORD_TYPE) {
                DrawImage(control);
                ++framesDone_;
                screen_.Restart();
                return &screen_;
            } else {
                // The trailer: DGifGetRecordType has refused every other byte.
                if (framesDone_ == 0) RaiseDamaged(ImageProblem::kDamagedGif, "a GIF without an image");
                ended_ = true;
                return nullptr;
            }
        }
    }

private:
    static GifFile Open(ByteSource& source, GifFrames& self) {
        std::uint8_t signature[kGifSignatureSize];
        try {
            source.ReadExact(signature, sizeof signature);
        } catch (const EInOutError& error) {
            if (error.Code() == io_code::kReadBeyondEnd) RaiseDamaged(ImageProblem::kDamagedGif);
            throw;
        }
        if (!IsGifSignature(signature)) RaiseDamaged(ImageProblem::kDamagedGif, "not a GIF87a or GIF89a signature");
        source.Seek(0);
        int error = 0;
        GifFile gif(DGifOpen(&self, &GifFrames::Read, &error));
        if (!gif) self.Raise(error);
        return gif;
    }

    FrameSize ScreenSize() const {
        const int width = gif_->SWidth;
        const int height = gif_->SHeight;
        if (width == 0 || height == 0) {
            RaiseDamaged(ImageProblem::kDamagedGif,
                         "a screen of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
        }
        FrameSize size;
        size.width = static_cast<std::uint16_t>(width);
        size.height = static_cast<std::uint16_t>(height);
        size.rowsBottomUp = false;
        return size;
    }

    // Takes the bytes giflib asks for from the source. giflib sees a short
    // read as its own read failure; what else the source raises cannot pass
    // through giflib's C code and is kept for Raise.
    static int Read(GifFileType* gif, GifByteType* into, int length) noexcept {
        auto* self = static_cast<GifFrames*>(gif->UserData);
        if (length <= 0) return 0;
        try {
            self->source_.ReadExact(into, static_cast<std::size_t>(length));
            self->bytesRead_ += static_cast<std::uint64_t>(length);
            return length;
        } catch (const EInOutError& error) {
            if (error.Code() != io_code::kReadBeyondEnd) self->failure_ = std::current_exception();
        } catch (...) {
            self->failure_ = std::current_exception();
        }
        return 0;
    }

    void Check(int status) const {
        if (status != GIF_OK) Raise(gif_->Error);
    }

    // What the source raised while giflib read, giflib's want of memory,
    // or else damage in giflib's words.
    [[noreturn]] void Raise(int giflibError) const {
        if (failure_) std::rethrow_exception(failure_);
        if (giflibError == D_GIF_ERR_NOT_ENOUGH_MEM) throw EOutOfMemory();
        const char* text = GifErrorString(giflibError);
        RaiseDamaged(ImageProblem::kDamagedGif, text != nullptr ? text : "");
    }

    // Keeps the graphic control block for the next image; every other
    // extension (comments, loops, text) is skipped.
    void ReadExtension(GraphicsControlBlock& control) {
        int code = 0;
        GifByteType* block = nullptr;
        Check(DGifGetExtension(gif_.get(), &code, &block));
        if (code == GRAPHICS_EXT_FUNC_CODE) {
            const std::size_t length = block != nullptr ? block[0] : 0;
            if (block == nullptr || DGifExtensionToGCB(length, block + 1, &control) != GIF_OK) {
                RaiseDamaged(ImageProblem::kDamagedGif,
                             "a graphic control block of " + std::to_string(length) + " bytes, not 4");
            }
        }
        while (block != nullptr) Check(DGifGetExtensionNext(gif_.get(), &block));
    }

    // Reads the image whose descriptor comes next and draws it on the
    // screen, after the budget allows the frame.
    void DrawImage(const GraphicsControlBlock& control) {
        Check(DGifGetImageHeader(gif_.get()));
        const GifImageDesc& image = gif_->Image;
        const std::uint32_t width = static_cast<std::uint32_t>(image.Width);
        const std::uint32_t height = static_cast<std::uint32_t>(image.Height);
        if (std::uint64_t{width} * height > kMostImagePixels) {
            throw EUnreadableImage(ImageProblem::kTooManyPixels, "an image of " + std::to_string(width) + " x " +
                                                                     std::to_string(height) +
                                                                     " pixels, more than the GIF decoder counts");
        }
        const FrameSize screen = screen_.Frame();
        // Fields of 16 bits: the sums stay far below 2^32.
        const std::uint32_t left = static_cast<std::uint32_t>(image.Left);
        const std::uint32_t top = static_cast<std::uint32_t>(image.Top);
        const ScreenRect rect{std::min<std::uint32_t>(left, screen.width), std::min<std::uint32_t>(top, screen.height),
                              std::min<std::uint32_t>(left + width, screen.width),
                              std::min<std::uint32_t>(top + height, screen.height)};
        const ColorMapObject* table = image.ColorMap != nullptr ? image.ColorMap : gif_->SColorMap;
        ReadLines(rect, table, control.TransparentColor);
        CheckBudget();
        if (!screen_.Allocated()) screen_.Allocate();
        disposal_ = control.DisposalMode;
        disposed_ = rect;
        if (disposal_ == DISPOSE_PREVIOUS) screen_.SaveTo(rect, saved_);
        Paint(rect, table, control.TransparentColor);
    }

    // Decodes every line of the image and keeps the part of each that falls
    // on the screen, with its row: memory follows what is shown, never the
    // rectangle the descriptor claims.
    void ReadLines(const ScreenRect& rect, const ColorMapObject* table, int transparent) {
        const GifImageDesc& image = gif_->Image;
        const std::uint32_t width = static_cast<std::uint32_t>(image.Width);
        const std::uint32_t height = static_cast<std::uint32_t>(image.Height);
        const std::uint32_t colours = table != nullptr ? static_cast<std::uint32_t>(table->ColorCount) : 0;
        lines_.clear();
        lineRows_.clear();
        if (width == 0 || height == 0) {
            // No line to ask for: the image's data is passed over.
            GifByteType* block = nullptr;
            int codeSize = 0;
            Check(DGifGetCode(gif_.get(), &codeSize, &block));
            while (block != nullptr) Check(DGifGetCodeNext(gif_.get(), &block));
            return;
        }
        line_.resize(width);
        for (std::uint32_t n = 0; n < height; ++n) {
            Check(DGifGetLine(gif_.get(), line_.data(), static_cast<int>(width)));
            const std::uint32_t row =
                static_cast<std::uint32_t>(image.Top) + (image.Interlace ? InterlacedRow(n, height) : n);
            if (row >= rect.bottom || rect.Width() == 0) continue;
            // The screen cuts an image at its right and bottom edges only.
            const GifPixelType* shown = line_.data();
            for (std::uint32_t x = 0; x < rect.Width(); ++x) {
                const std::uint32_t index = shown[x];
                if (index >= colours && static_cast<int>(index) != transparent) {
                    RaiseDamaged(ImageProblem::kDamagedGif, "colour index " + std::to_string(index) +
                                                                " beyond a colour table of " + std::to_string(colours));
                }
            }
            lines_.insert(lines_.end(), shown, shown + rect.Width());
            lineRows_.push_back(row);
        }
    }

    // Every frame hands out the whole screen: the frames so far, this one
    // with them, must fit the bytes read so far, this image's data with them.
    void CheckBudget() const {
        const FrameSize screen = screen_.Frame();
        const std::uint64_t perFrame = std::uint64_t{screen.width} * screen.height;
        const std::uint64_t frames = framesDone_ + 1;
        const std::uint64_t pixels = frames > kBudgetCeiling / perFrame ? kBudgetCeiling : frames * perFrame;
        if (WithinPixelBudget(pixels, bytesRead_)) return;
        throw EUnreadableImage(ImageProblem::kTooManyPixels, "a screen of " + std::to_string(screen.width) + " x " +
                                                                 std::to_string(screen.height) +
                                                                 " pixels for each of " + std::to_string(frames) +
                                                                 " frames, more than 256 pixels for each of the " +
                                                                 std::to_string(bytesRead_) + " bytes read");
    }

    void Paint(const ScreenRect& rect, const ColorMapObject* table, int transparent) {
        const std::size_t width = rect.Width();
        for (std::size_t n = 0; n < lineRows_.size(); ++n) {
            const GifPixelType* line = lines_.data() + n * width;
            std::uint8_t* triple = screen_.Triple(rect.left, lineRows_[n]);
            std::uint8_t* painted = screen_.Painted(rect.left, lineRows_[n]);
            for (std::size_t x = 0; x < width; ++x, triple += 3) {
                const int index = line[x];
                if (index == transparent) continue;
                // Checked as the line was read: within the table.
                const GifColorType& colour = table->Colors[index];
                StoreTriple(triple, colour.Blue, colour.Green, colour.Red, 0xFF);
                painted[x] = 1;
            }
        }
    }

    // Undoes the last frame's image as its disposal asks, before the next
    // image is drawn.
    void Dispose() {
        if (disposal_ == DISPOSE_BACKGROUND) screen_.Clear(disposed_);
        if (disposal_ == DISPOSE_PREVIOUS) screen_.RestoreFrom(disposed_, saved_);
        disposal_ = DISPOSAL_UNSPECIFIED;
    }

    ByteSource& source_;
    std::uint64_t bytesRead_ = 0;
    std::exception_ptr failure_;
    GifFile gif_;
    ScreenRows screen_;
    std::uint64_t framesDone_ = 0;
    bool ended_ = false;
    std::vector<GifPixelType> line_;       // one decoded line of the image
    std::vector<GifPixelType> lines_;      // the image's lines as far as they are on the screen
    std::vector<std::uint32_t> lineRows_;  // the screen row of each of them
    int disposal_ = DISPOSAL_UNSPECIFIED;  // of the frame last handed out
    ScreenRect disposed_;                  // its image's rectangle on the screen
    std::vector<std::uint8_t> saved_;      // what that rectangle held before, for disposal 3
};

}  // namespace

std::unique_ptr<FrameSequence> OpenGif(ByteSource& source) {
    return std::make_unique<GifFrames>(source);
}

}  // namespace vorlent
