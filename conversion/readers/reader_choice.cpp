#include "conversion/readers/reader_choice.h"

#include <cstring>
#include <utility>

#include "conversion/core/image_errors.h"
#include "conversion/readers/bitmap24_reader.h"
#include "conversion/readers/bitmap_depths_reader.h"
#include "conversion/readers/gif_reader.h"
#include "conversion/readers/jpeg_reader.h"
#include "conversion/readers/png_reader.h"
#include "conversion/readers/tga_reader.h"
#include "platform/exceptions.h"

namespace vorlent {

namespace {

// The window's reader, with the header it has already checked.
class WindowBitmapRows : public PixelRows {
public:
    explicit WindowBitmapRows(ByteSource& source) : layout_(ReadBitmapHeader(source)), rows_(source, layout_) {}
    FrameSize Frame() const override { return rows_.Frame(); }
    RowBlock NextRows(std::size_t most) override { return rows_.NextRows(most); }

private:
    BitmapLayout layout_;
    StreamedBitmapRows rows_;
};

// Reads the first bytes of a signature. A file that ends before them is
// too short to be either format: an empty file or a few bytes of text are
// no picture cut off, so they get the message that says so.
void ReadSignature(ByteSource& source, std::uint8_t* into, std::size_t count) {
    try {
        source.ReadExact(into, count);
    } catch (const EInOutError& error) {
        if (error.Code() == io_code::kReadBeyondEnd) throw EUnreadableImage(ImageProblem::kUnknownFormat);
        throw;
    }
}

// A picture of one frame as a sequence of frames.
class OneFrame : public FrameSequence {
public:
    explicit OneFrame(std::unique_ptr<PixelRows> rows) : rows_(std::move(rows)) {}

    PixelRows* NextFrame() override {
        if (handedOut_) return nullptr;
        handedOut_ = true;
        return rows_.get();
    }

private:
    std::unique_ptr<PixelRows> rows_;
    bool handedOut_ = false;
};

}  // namespace

std::unique_ptr<PixelRows> OpenImage(ByteSource& source, const AlphaRule& alpha) {
    std::uint8_t header[kBitmapHeaderSize];
    ReadSignature(source, header, 2);
    if (header[0] == 'B' && header[1] == 'M') {
        bool streamed = true;
        try {
            source.ReadExact(header + 2, sizeof header - 2);
            streamed = ReadBitmapFields(header).IsStreamed();
        } catch (const EInOutError& error) {
            if (error.Code() != io_code::kReadBeyondEnd) throw;
        }
        if (!streamed) return OpenDepthBitmap(source, ReadBitmapFields(header), alpha);
        source.Seek(0);
        return std::make_unique<WindowBitmapRows>(source);
    }
    ReadSignature(source, header + 2, kJpegSignatureSize - 2);
    if (IsJpegSignature(header)) {
        source.Seek(0);
        return OpenJpeg(source);
    }
    ReadSignature(source, header + kJpegSignatureSize, kPngSignatureSize - kJpegSignatureSize);
    if (std::memcmp(header, kPngSignature, kPngSignatureSize) == 0) {
        source.Seek(0);
        return OpenPng(source, alpha);
    }
    // A TGA image has no signature: only a header of nothing but fields the
    // reader takes makes one, so that no other file passes for a damaged
    // one.
    static_assert(kTgaHeaderSize <= sizeof header, "the TGA header fits");
    ReadSignature(source, header + kPngSignatureSize, kTgaHeaderSize - kPngSignatureSize);
    if (!TgaHeaderFault(header).empty()) throw EUnreadableImage(ImageProblem::kUnknownFormat);
    source.Seek(0);
    return OpenTga(source, alpha);
}

std::unique_ptr<FrameSequence> OpenFrames(ByteSource& source, const AlphaRule& alpha) {
    std::uint8_t signature[kGifSignatureSize];
    bool gif = false;
    try {
        source.ReadExact(signature, sizeof signature);
        gif = IsGifSignature(signature);
    } catch (const EInOutError& error) {
        // Too short for a GIF: OpenImage says what it is.
        if (error.Code() != io_code::kReadBeyondEnd) throw;
    }
    source.Seek(0);
    if (gif) return OpenGif(source);
    return std::make_unique<OneFrame>(OpenImage(source, alpha));
}

}  // namespace vorlent
