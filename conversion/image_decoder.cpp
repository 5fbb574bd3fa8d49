/*
 * Two separate choices rest on the leading bytes here. IsStreamedBitmap reads on into the header
 * to pick the streaming reader, while DecodeImage looks at the signature alone, rewinds, and
 * passes the whole source to a decoder that parses it again.
 */
#include "conversion/image_decoder.h"

#include <cstring>

#include "conversion/bitmap_reader.h"
#include "conversion/depth_bitmap_decoder.h"
#include "conversion/little_endian.h"
#include "conversion/png_decoder.h"
#include "platform/exceptions.h"

namespace vorlent {

bool IsStreamedBitmap(ByteSource& source) {
    std::uint8_t header[kBitmapHeaderSize];
    try {
        // The mark is read first, so ten bytes starting with BM give true but ten starting with GI
        // give false.
        source.ReadExact(header, 2);
        if (header[0] != 'B' || header[1] != 'M') return false;
        source.ReadExact(header + 2, sizeof header - 2);
    } catch (const EInOutError& error) {
        if (error.Code() != io_code::kReadBeyondEnd) throw;
        return true;
    }
    const std::uint32_t bitsPerPixel = Get16(header + 28);
    const std::uint32_t compression = Get32(header + 30);
    return bitsPerPixel == 24 && compression == 0;
}

DecodedImage DecodeImage(ByteSource& source) {
    std::uint8_t signature[kPngSignatureSize];
    source.ReadExact(signature, 2);
    const bool looksLikeBitmap = signature[0] == 'B' && signature[1] == 'M';
    // A source starting with BM is not asked for eight bytes.
    if (!looksLikeBitmap) source.ReadExact(signature + 2, kPngSignatureSize - 2);
    source.Seek(0);
    if (looksLikeBitmap) return DecodeDepthBitmap(source);
    if (std::memcmp(signature, kPngSignature, kPngSignatureSize) == 0) return DecodePng(source);
    throw EUnreadableImage(ImageProblem::kUnknownFormat);
}

}  // namespace vorlent
