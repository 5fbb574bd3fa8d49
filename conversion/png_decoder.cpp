#include "conversion/png_decoder.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "conversion/little_endian.h"
#include "platform/exceptions.h"

// stb_image is compiled here and nowhere else, limited to PNG, reading from
// memory only. Its include folder is a system one, so its code is held to
// its own warnings, not to ours.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 65535
#include <stb_image.h>

namespace vorlent {

const std::uint8_t kPngSignature[kPngSignatureSize] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

namespace {

constexpr std::uint32_t kIhdrLength = 13;
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;
constexpr std::size_t kReadPiece = 64 * 1024;
// The chunks handed to the decoder may not outgrow what the largest image
// allowed needs: 8 bytes a pixel (16-bit RGBA) stored without compression,
// its filter bytes, and room for the palette and block headers.
constexpr std::uint64_t kMaxKeptBytes = kMaxDecodedPixels * 8 + 65535 + (std::uint64_t{1} << 20);

[[noreturn]] void Damaged() {
    throw EUnreadableImage(ImageProblem::kDamagedPng);
}

class Crc32 {
public:
    Crc32() {
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table_[n] = c;
        }
    }
    std::uint32_t Update(std::uint32_t crc, const std::uint8_t* bytes, std::size_t count) const {
        std::uint32_t c = crc ^ 0xFFFFFFFFu;
        for (std::size_t i = 0; i < count; ++i) c = table_[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
        return c ^ 0xFFFFFFFFu;
    }

private:
    std::array<std::uint32_t, 256> table_{};
};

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

// The chunks the decoder needs; other ancillary ones (text, colour space,
// time ...) are skipped, other critical ones refused.
bool IsKept(const std::uint8_t* type) {
    return std::memcmp(type, "PLTE", 4) == 0 || std::memcmp(type, "IDAT", 4) == 0 ||
           std::memcmp(type, "tRNS", 4) == 0 || std::memcmp(type, "IEND", 4) == 0;
}

bool IsAncillary(const std::uint8_t* type) {
    return (type[0] & 0x20) != 0;
}

bool IsLetters(const std::uint8_t* type) {
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t upper = type[i] & ~0x20u;
        if (upper < 'A' || upper > 'Z') return false;
    }
    return true;
}

// Reads the IHDR chunk's 13 bytes after the signature and refuses what
// the image may not be, before anything of its size is allocated.
void CheckHeader(const std::uint8_t* ihdr, DecodedImage& image) {
    const std::uint32_t width = Get32BigEndian(ihdr);
    const std::uint32_t height = Get32BigEndian(ihdr + 4);
    const std::uint32_t depth = ihdr[8];
    const std::uint32_t colourType = ihdr[9];
    const std::uint32_t compression = ihdr[10];
    const std::uint32_t filter = ihdr[11];
    const std::uint32_t interlace = ihdr[12];
    if (!IsValidDepth(colourType, depth)) Damaged();
    if (compression != 0) Damaged();
    if (filter != 0) Damaged();
    if (interlace > 1) Damaged();
    // PNG allows sides up to 2^31 - 1; a frame takes 65535 at most.
    SetDecodedFrame(image, width, height, false);
}

struct StbImageFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

}  // namespace

DecodedImage DecodePng(ByteSource& source) {
    static const Crc32 crc;
    // What the decoder is given: the signature and the kept chunks as they
    // stand in the file.
    std::vector<std::uint8_t> kept(kPngSignatureSize);
    source.ReadExact(kept.data(), kPngSignatureSize);
    if (std::memcmp(kept.data(), kPngSignature, kPngSignatureSize) != 0) Damaged();

    DecodedImage image;
    bool seenHeader = false;
    bool seenEnd = false;
    std::vector<std::uint8_t> piece;
    while (!seenEnd) {
        std::uint8_t head[8];
        source.ReadExact(head, sizeof head);
        const std::uint32_t length = Get32BigEndian(head);
        const std::uint8_t* type = head + 4;
        if (length > kMaxChunkLength) Damaged();
        if (!IsLetters(type)) Damaged();
        const bool isHeader = std::memcmp(type, "IHDR", 4) == 0;
        if (isHeader == seenHeader) Damaged();  // IHDR first, and only once
        if (isHeader && length != kIhdrLength) Damaged();
        const bool keep = isHeader || IsKept(type);
        if (!keep && !IsAncillary(type)) Damaged();

        const std::size_t chunkStart = kept.size();
        if (keep) kept.insert(kept.end(), head, head + sizeof head);
        std::uint32_t sum = crc.Update(0, type, 4);
        // In pieces: a length that claims more than the file holds fails
        // at the file's end, not by allocating what it claims.
        for (std::uint32_t done = 0; done < length;) {
            const std::size_t count = length - done < kReadPiece ? length - done : kReadPiece;
            piece.resize(count);
            source.ReadExact(piece.data(), count);
            if (keep && kept.size() + count + 4 > kMaxKeptBytes) throw EOutOfMemory();
            sum = crc.Update(sum, piece.data(), count);
            if (keep) kept.insert(kept.end(), piece.begin(), piece.end());
            done += static_cast<std::uint32_t>(count);
        }
        std::uint8_t stored[4];
        source.ReadExact(stored, sizeof stored);
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
        // A fuzzer could hardly get past the sums: its builds skip them.
        if (Get32BigEndian(stored) != sum) Damaged();
#endif
        if (keep) kept.insert(kept.end(), stored, stored + sizeof stored);
        if (isHeader) CheckHeader(kept.data() + chunkStart + 8, image);
        seenHeader = true;
        seenEnd = std::memcmp(type, "IEND", 4) == 0;
    }

    // The kept bytes are capped far below 2^31, so their count fits an int.
    int width = 0;
    int height = 0;
    int channels = 0;
    const std::unique_ptr<stbi_uc, StbImageFree> rgba(
        stbi_load_from_memory(kept.data(), static_cast<int>(kept.size()), &width, &height, &channels, 4));
    if (!rgba) {
        const char* reason = stbi_failure_reason();
        if (reason && std::string(reason) == "outofmem") throw EOutOfMemory();
        Damaged();
    }
    if (width != image.frame.width || height != image.frame.height) Damaged();
    std::vector<std::uint8_t>().swap(kept);

    const std::size_t pixels = std::size_t{image.frame.width} * image.frame.height;
    AddDecodedRows(image, image.frame.height);
    const stbi_uc* from = rgba.get();
    for (std::size_t i = 0; i < pixels; ++i, from += 4) StorePixel(image, i, from[2], from[1], from[0], from[3]);
    return image;
}

}  // namespace vorlent
