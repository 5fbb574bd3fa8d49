#include "conversion/readers/reader_choice.h"

#include <cstring>

#include "conversion/core/image_errors.h"
#include "conversion/readers/bitmap24_reader.h"
#include "conversion/readers/bitmap_depths_reader.h"
#include "conversion/readers/png_reader.h"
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

}  // namespace

std::unique_ptr<PixelRows> OpenImage(ByteSource& source) {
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
        if (!streamed) return OpenDepthBitmap(source, ReadBitmapFields(header));
        source.Seek(0);
        return std::make_unique<WindowBitmapRows>(source);
    }
    ReadSignature(source, header + 2, kPngSignatureSize - 2);
    if (std::memcmp(header, kPngSignature, kPngSignatureSize) != 0)
        throw EUnreadableImage(ImageProblem::kUnknownFormat);
    source.Seek(0);
    return OpenPng(source);
}

}  // namespace vorlent
