#include "conversion/readers/jpeg_reader.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstdio>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <exception>
#include <string>
#include <vector>

#include "conversion/core/image_errors.h"
#include "conversion/core/pixel_budget.h"
#include "platform/exceptions.h"

namespace vorlent {

bool IsJpegSignature(const std::uint8_t* first3) {
    return first3[0] == 0xFF && first3[1] == 0xD8 && first3[2] == 0xFF;
}

namespace {

// The bytes handed to the library at a time.
constexpr std::size_t kInputChunk = 64 * 1024;

// Why the library stopped, besides its own error codes.
constexpr int kTooManyScans = -1;
constexpr int kWarning = -2;

// The library's state, released however the reader ends, the constructor's
// failures too. Zeroed first, so that releasing a state the library never
// set up does nothing.
struct Decompressor {
    jpeg_decompress_struct info{};
    ~Decompressor() { jpeg_destroy_decompress(&info); }
};

// A product of two bytes divided by 255, rounded, as Pillow divides it.
std::uint32_t MulDiv255(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t product = a * b + 128;
    return ((product >> 8) + product) >> 8;
}

class JpegRows : public PixelRows {
public:
    explicit JpegRows(ByteSource& source) : source_(source), length_(source.Length()) {
        jpeg_decompress_struct& info = state_.info;
        jpeg_std_error(&errors_);
        errors_.error_exit = &JpegRows::ErrorExit;
        errors_.emit_message = &JpegRows::EmitMessage;
        info.err = &errors_;
        // Kept by jpeg_create_decompress, for the callbacks.
        info.client_data = this;
        Guarded([&] { jpeg_create_decompress(&info); });
        info.mem->max_memory_to_use = static_cast<long>(kJpegDecoderMemory);

        input_.init_source = &JpegRows::Nothing;
        input_.fill_input_buffer = &JpegRows::Fill;
        input_.skip_input_data = &JpegRows::Skip;
        input_.resync_to_restart = jpeg_resync_to_restart;
        input_.term_source = &JpegRows::Nothing;
        info.src = &input_;
        progress_.progress_monitor = &JpegRows::Progress;
        info.progress = &progress_;

        Guarded([&] { jpeg_read_header(&info, TRUE); });
        // The library has refused a width or height of 0 or beyond 65500.
        frame_.width = static_cast<std::uint16_t>(info.image_width);
        frame_.height = static_cast<std::uint16_t>(info.image_height);
        frame_.rowsBottomUp = false;
        CheckBudget();

        // CMYK comes out as stored and is made RGB here; everything else
        // the library makes RGB itself.
        cmyk_ = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
        info.out_color_space = cmyk_ ? JCS_CMYK : JCS_RGB;
        // The library's defaults, which Pillow decodes with.
        info.dct_method = JDCT_ISLOW;
        info.do_fancy_upsampling = TRUE;
        Guarded([&] { jpeg_start_decompress(&info); });

        const std::size_t width = frame_.width;
        // At most 65500 x 4 bytes a row, and a block of rows near
        // kRowBlockBytes: far within a 32-bit size_t.
        const std::size_t components = static_cast<std::size_t>(info.output_components);
        rowsPerBlock_ = std::min<std::size_t>(RowsPerBlock(width * 3), frame_.height);
        decoded_.resize(rowsPerBlock_ * width * components);
        rowPointers_.resize(rowsPerBlock_);
        for (std::size_t r = 0; r < rowsPerBlock_; ++r) rowPointers_[r] = decoded_.data() + r * width * components;
        triples_.resize(rowsPerBlock_ * width * 3);
    }

    FrameSize Frame() const override { return frame_; }

    RowBlock NextRows(std::size_t most) override {
        jpeg_decompress_struct& info = state_.info;
        const std::size_t rows = std::min(most, rowsPerBlock_);
        std::size_t done = 0;
        while (done < rows) {
            JDIMENSION got = 0;
            JSAMPARRAY into = rowPointers_.data() + done;
            const auto wanted = static_cast<JDIMENSION>(rows - done);
            Guarded([&] { got = jpeg_read_scanlines(&info, into, wanted); });
            // Never 0: the source never suspends, it fails.
            done += got;
        }
        const std::size_t width = frame_.width;
        for (std::size_t r = 0; r < rows; ++r) {
            if (cmyk_)
                ConvertCmyk(decoded_.data() + r * width * 4, triples_.data() + r * width * 3);
            else
                ConvertRgb(decoded_.data() + r * width * 3, triples_.data() + r * width * 3);
        }
        rowsDone_ += rows;
        // The rest of the file up to the end marker: a file cut off after
        // the last row, or damaged there, is refused too.
        if (rowsDone_ == frame_.height) Guarded([&] { jpeg_finish_decompress(&info); });
        return RowBlock{triples_.data(), width * 3, rows};
    }

private:
    // Runs calls into the library. Its errors come back through ErrorExit,
    // which cannot throw through the library's C code: it jumps back here,
    // and the failure is raised from here. `call` holds nothing that would
    // need destroying when the library jumps out of it.
    template <typename Call>
    void Guarded(Call&& call) {
        if (setjmp(jump_) == 0) {
            call();
            return;
        }
        RaiseFailure();
    }

    [[noreturn]] void RaiseFailure() const {
        if (carried_) std::rethrow_exception(carried_);
        switch (code_) {
            case JERR_OUT_OF_MEMORY: throw EOutOfMemory();
            case JERR_NO_BACKING_STORE:
                // The memory limit set above: the library would have used a
                // temporary file beyond it.
                throw EOutOfMemory("a JPEG image whose decoding takes more than " +
                                   std::to_string(kJpegDecoderMemory >> 20) + " MiB");
            case JERR_EMPTY_IMAGE: throw ERangeError();
            case JERR_IMAGE_TOO_BIG: throw ERangeError(cause_);
            case kTooManyScans:
                RaiseDamaged(ImageProblem::kDamagedJpeg,
                             "a JPEG image of more than " + std::to_string(kMostJpegScans) + " scans");
            default: RaiseDamaged(ImageProblem::kDamagedJpeg, cause_);
        }
    }

    // Keeps the library's text and code for RaiseFailure, and jumps back to
    // Guarded. Called by the library only, from within a Guarded call.
    [[noreturn]] static void ErrorExit(j_common_ptr common) {
        auto* self = static_cast<JpegRows*>(common->client_data);
        self->Stop(common, common->err->msg_code);
    }

    [[noreturn]] void Stop(j_common_ptr common, int code) {
        code_ = code;
        (*common->err->format_message)(common, cause_);
        std::longjmp(jump_, 1);
    }

    // A warning (level -1) is data the library skipped or made up: the
    // image is damaged. Its other messages trace what it reads, and are
    // not shown.
    static void EmitMessage(j_common_ptr common, int level) {
        if (level >= 0) return;
        auto* self = static_cast<JpegRows*>(common->client_data);
        self->Stop(common, kWarning);
    }

    static void Progress(j_common_ptr common) {
        auto* self = static_cast<JpegRows*>(common->client_data);
        const auto* info = reinterpret_cast<j_decompress_ptr>(common);
        if (info->input_scan_number <= kMostJpegScans) return;
        self->code_ = kTooManyScans;
        std::longjmp(self->jump_, 1);
    }

    static void Nothing(j_decompress_ptr) {}

    // Hands the library the next bytes of the file, up to its length: past
    // it the file is cut off, which the source's code 100 says. What the
    // source raises cannot pass through the library; it is kept for
    // RaiseFailure and the library left by the jump.
    static boolean Fill(j_decompress_ptr info) {
        auto* self = static_cast<JpegRows*>(info->client_data);
        bool failed = false;
        try {
            self->Refill();
        } catch (...) {
            self->carried_ = std::current_exception();
            failed = true;
        }
        if (failed) std::longjmp(self->jump_, 1);
        return TRUE;
    }

    void Refill() {
        if (position_ >= length_) throw EInOutError(io_code::kReadBeyondEnd);
        // At most kInputChunk: fits any size_t.
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(length_ - position_, kInputChunk));
        chunk_.resize(kInputChunk);
        source_.ReadExact(chunk_.data(), count);
        position_ += count;
        input_.next_input_byte = chunk_.data();
        input_.bytes_in_buffer = count;
    }

    // Skips a marker's data the library does not keep (at most 65533
    // bytes), reading through it.
    static void Skip(j_decompress_ptr info, long count) {
        jpeg_source_mgr& input = *info->src;
        if (count <= 0) return;
        auto left = static_cast<std::uint64_t>(count);
        while (left > input.bytes_in_buffer) {
            left -= input.bytes_in_buffer;
            input.bytes_in_buffer = 0;
            Fill(info);
        }
        input.next_input_byte += left;
        input.bytes_in_buffer -= static_cast<std::size_t>(left);
    }

    void CheckBudget() const {
        const std::uint64_t pixels = std::uint64_t{frame_.width} * frame_.height;
        if (WithinPixelBudget(pixels, length_)) return;
        throw EUnreadableImage(ImageProblem::kTooManyPixels, "a JPEG image of " + std::to_string(frame_.width) + " x " +
                                                                 std::to_string(frame_.height) +
                                                                 " pixels, more than 256 for each of its " +
                                                                 std::to_string(length_) + " bytes");
    }

    void ConvertRgb(const std::uint8_t* rgb, std::uint8_t* out) const {
        for (std::size_t x = 0; x < frame_.width; ++x, rgb += 3, out += 3) {
            out[0] = rgb[2];
            out[1] = rgb[1];
            out[2] = rgb[0];
        }
    }

    // Adobe stores CMYK inverted, and Pillow takes every CMYK image so;
    // each colour is then its ink taken away from what the black leaves,
    // as Pillow computes it: nk - c * nk / 255 with nk = 255 - k. Stored
    // inverted, nk is the stored black and c * nk / 255 is (255 - stored) *
    // nk / 255.
    void ConvertCmyk(const std::uint8_t* cmyk, std::uint8_t* out) const {
        for (std::size_t x = 0; x < frame_.width; ++x, cmyk += 4, out += 3) {
            const std::uint32_t notBlack = cmyk[3];
            out[0] = static_cast<std::uint8_t>(notBlack - MulDiv255(255u - cmyk[2], notBlack));
            out[1] = static_cast<std::uint8_t>(notBlack - MulDiv255(255u - cmyk[1], notBlack));
            out[2] = static_cast<std::uint8_t>(notBlack - MulDiv255(255u - cmyk[0], notBlack));
        }
    }

    ByteSource& source_;
    std::uint64_t length_;
    std::uint64_t position_ = 0;
    std::vector<std::uint8_t> chunk_;
    jpeg_error_mgr errors_{};
    jpeg_source_mgr input_{};
    jpeg_progress_mgr progress_{};
    std::jmp_buf jump_{};
    std::exception_ptr carried_;
    int code_ = 0;
    char cause_[JMSG_LENGTH_MAX] = {};
    Decompressor state_;
    FrameSize frame_;
    bool cmyk_ = false;
    std::size_t rowsPerBlock_ = 1;
    std::vector<std::uint8_t> decoded_;  // a block of rows as the library makes them
    std::vector<JSAMPROW> rowPointers_;
    std::vector<std::uint8_t> triples_;
    std::size_t rowsDone_ = 0;
};

}  // namespace

std::unique_ptr<PixelRows> OpenJpeg(ByteSource& source) {
    return std::make_unique<JpegRows>(source);
}

}  // namespace vorlent
