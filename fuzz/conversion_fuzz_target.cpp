// Runs one whole conversion on arbitrary bytes, in memory, through the one
// core every format takes: the bytes are the source (a 24-bit bitmap, a
// bitmap of another depth, a PNG image, a TGA image, or anything else), the sprite file
// goes to memory, and every output is checked against its input without
// the converter's own help. The head must be laid down as the format says,
// and every frame byte must name a table place that holds exactly the
// colour of its pixel (or, for a colour the full table has no place for,
// the first place, pure green). The pixels come from an independent reading
// of the input: a 24-bit bitmap's bytes where the rows and their padding put
// them, a bitmap of another depth from its fields the long way (no lookup
// tables, no words), a PNG image decoded whole by libspng (not row by row, as
// the conversion does), with the transparency rule applied, a JPEG image
// decoded whole from memory by libjpeg (not a block of rows at a time
// through the reader's own source), a TGA image unpacked whole, packet by
// packet, with the transparency rule applied. Any other outcome
// (a crash, an exception that is not one of ours, a wrong byte) aborts,
// which the fuzzer and the corpus replay both report. The file layer
// around it has its own tests.
#include <spng.h>

// jpeglib.h needs size_t and FILE declared before it.
#include <cstdio>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "conversion/core/frame_file.h"
#include "conversion/core/pixel_conversion.h"
#include "conversion/readers/jpeg_reader.h"
#include "conversion/readers/png_reader.h"
#include "conversion/readers/reader_choice.h"
#include "fuzz/bitmap_expectation.h"
#include "platform/exceptions.h"
#include "platform/memory_sink.h"
#include "platform/memory_source.h"

namespace {

using namespace vorlent;
using namespace vorlent::fuzz;

constexpr std::size_t kTableOffset = 40;
constexpr int kPlaces = 256;

std::uint32_t Get16(const std::uint8_t* at) {
    return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8;
}

std::uint32_t Get32(const std::uint8_t* at) {
    return Get16(at) | Get16(at + 2) << 16;
}

// A colour as the bitmap stores it: blue, green, red.
std::uint32_t ColourAt(const std::uint8_t* bytes) {
    return Get16(bytes) | std::uint32_t{bytes[2]} << 16;
}

void CheckHead(const std::vector<std::uint8_t>& out, std::uint64_t width, std::uint64_t height) {
    const std::uint8_t* h = out.data();
    if (!std::equal(h, h + 8, "BAM V1  ")) Broken("the output lacks its signature");
    if (Get16(h + 8) != 1 || h[10] != 1 || h[11] != 0) Broken("the head does not hold one frame and one cycle");
    if (Get32(h + 12) != 24 || Get32(h + 16) != 36 || Get32(h + 20) != 1060) Broken("the head's offsets are wrong");
    if (Get16(h + 24) != width || Get16(h + 26) != height) Broken("the frame has the wrong size");
    if (Get32(h + 28) != 0 || Get32(h + 32) != kFrameDataOffset) Broken("the frame entry is wrong");
    if (Get16(h + 36) != 1 || Get16(h + 38) != 0) Broken("the cycle entry is wrong");
    for (int place = 0; place < kPlaces; ++place) {
        if (h[kTableOffset + 4 * place + 3] != 0) Broken("a table entry's fourth byte is not 0");
    }
    const std::uint8_t* first = h + kTableOffset;
    const std::uint8_t* last = h + kTableOffset + 4 * (kPlaces - 1);
    if (ColourAt(first) != 0x00FF00) Broken("the first place is not pure green");
    if (ColourAt(last) != 0) Broken("the last place is not black");
}

// The colours of the input's pixels, blue, green and red in the bits of a
// key, row by row in file order; `bottomUp` tells the file's row order.
struct Pixels {
    std::vector<std::uint32_t> colours;
    bool bottomUp = false;
};

// A 24-bit bitmap's pixels, from where its rows and their padding put them.
Pixels BitmapPixels(const std::uint8_t* data, const Expectation& expected) {
    Pixels pixels;
    // A height with its top bit set is a top-down bitmap's.
    pixels.bottomUp = Get32(data + 22) < 0x80000000u;
    for (std::uint64_t row = 0; row < expected.height; ++row) {
        for (std::uint64_t x = 0; x < expected.width; ++x) {
            pixels.colours.push_back(ColourAt(data + expected.offset + row * expected.stride + 3 * x));
        }
    }
    return pixels;
}

struct ContextFree {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

// A PNG image decoded whole by libspng, top row first, alpha 0 as pure
// green. False when libspng cannot decode it whole.
bool PngPixels(const std::uint8_t* data, std::size_t size, Pixels& pixels) {
    const std::unique_ptr<spng_ctx, ContextFree> context(spng_ctx_new(0));
    if (!context) return false;
    spng_set_crc_action(context.get(), SPNG_CRC_USE, SPNG_CRC_USE);
    spng_set_png_buffer(context.get(), data, size);
    std::size_t bytes = 0;
    if (spng_decoded_image_size(context.get(), SPNG_FMT_RGBA8, &bytes) != 0) return false;
    std::vector<std::uint8_t> rgba(bytes);
    if (spng_decode_image(context.get(), rgba.data(), rgba.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0) return false;
    for (std::size_t at = 0; at + 4 <= rgba.size(); at += 4) {
        const std::uint8_t* p = rgba.data() + at;
        pixels.colours.push_back(
            p[3] == 0 ? 0x00FF00 : std::uint32_t{p[2]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[0]} << 16);
    }
    return true;
}

// libjpeg's errors jump back to the decode that set them up.
struct JumpingErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void JumpBack(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JumpingErrors*>(info->err)->jump, 1);
}

void Quiet(j_common_ptr, int) {}

// A JPEG image's pixels, decoded whole from memory with the library's
// defaults, RGB; CMYK as Adobe stores it (inverted), made RGB as Pillow
// makes it. False when the library refuses the image.
bool JpegPixels(const std::uint8_t* data, std::size_t size, Pixels& pixels) {
    jpeg_decompress_struct info{};
    JumpingErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JumpBack;
    errors.manager.emit_message = Quiet;
    std::vector<std::uint8_t> samples;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&info);
    const std::size_t rowBytes = std::size_t{info.output_width} * static_cast<std::size_t>(info.output_components);
    samples.resize(rowBytes * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = samples.data() + rowBytes * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_destroy_decompress(&info);
    const auto inked = [](std::uint32_t stored, std::uint32_t notBlack) {
        const std::uint32_t product = (255 - stored) * notBlack + 128;
        return notBlack - (((product >> 8) + product) >> 8);
    };
    for (std::size_t at = 0; at < samples.size(); at += cmyk ? 4 : 3) {
        const std::uint8_t* p = samples.data() + at;
        if (cmyk) {
            pixels.colours.push_back(inked(p[2], p[3]) | inked(p[1], p[3]) << 8 | inked(p[0], p[3]) << 16);
        } else {
            pixels.colours.push_back(std::uint32_t{p[2]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[0]} << 16);
        }
    }
    return true;
}

// Every pixel of the input, row by row as the file stores them, against
// the frame byte the output holds for it.
void CheckFrame(const Pixels& pixels, const std::vector<std::uint8_t>& out, std::uint64_t width, std::uint64_t height) {
    std::vector<std::uint32_t> table(kPlaces);
    for (int place = 0; place < kPlaces; ++place) table[place] = ColourAt(out.data() + kTableOffset + 4 * place);
    std::vector<std::uint32_t> placed(table.begin(), table.end() - 1);
    std::sort(placed.begin(), placed.end());

    if (pixels.colours.size() != width * height) Broken("the input holds another number of pixels");
    for (std::uint64_t row = 0; row < height; ++row) {
        const std::uint64_t frameRow = pixels.bottomUp ? height - 1 - row : row;
        const std::uint8_t* frame = out.data() + kFrameDataOffset + frameRow * width;
        for (std::uint64_t x = 0; x < width; ++x) {
            const std::uint32_t colour = pixels.colours[row * width + x];
            const std::uint8_t value = frame[x];
            if (value == 0) Broken("a frame byte is 0");
            if (table[value - 1u] == colour) continue;
            if (value != 1) Broken("a pixel's value names another colour");
            if (std::binary_search(placed.begin(), placed.end(), colour)) {
                Broken("a pixel shows green although the table holds its colour");
            }
        }
    }
}

// One channel of a masked pixel, worked out the long way: the run of bits
// the mask selects, its top 8 kept, stretched to 0..255 and rounded.
std::uint32_t ChannelValue(std::uint32_t pixel, std::uint32_t mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    int bits = 0;
    while (shift + bits < 32 && ((mask >> (shift + bits)) & 1) != 0) ++bits;
    const int drop = bits > 8 ? bits - 8 : 0;
    const std::uint64_t most = (std::uint64_t{1} << (bits - drop)) - 1;
    const std::uint64_t value = ((pixel & mask) >> shift) >> drop;
    return static_cast<std::uint32_t>((value * 255 + most / 2) / most);
}

// The header fields both bitmap oracles read, taken from where the file
// format lays them down (widened where they enter sums of sizes).
struct BitmapFields {
    std::uint64_t offset;
    std::uint32_t infoSize;
    std::uint64_t width;
    std::uint32_t rawHeight;
    std::uint32_t depth;
    std::uint32_t compression;
    std::uint64_t dataSize;
    std::uint32_t used;
};

BitmapFields ReadBitmapFields(const std::uint8_t* data) {
    return {Get32(data + 10), Get32(data + 14), Get32(data + 18), Get32(data + 22),
            Get16(data + 28), Get32(data + 30), Get32(data + 34), Get32(data + 46)};
}

// A bitmap of 1, 4, 8, 16 or 32 bits that converted, its pixels read from
// its fields as the file format lays them down.
Pixels DepthPixels(const std::uint8_t* data, std::size_t size) {
    const auto [offset, infoSize, width, rawHeight, depth, compression, dataSize, used] = ReadBitmapFields(data);
    Pixels pixels;
    pixels.bottomUp = rawHeight < 0x80000000u;
    const std::uint64_t height = pixels.bottomUp ? rawHeight : 0x100000000u - rawHeight;
    std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    if (depth == 16 && compression == 0) {
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else if (depth == 32 && compression == 0) {
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    } else if (depth >= 16) {
        for (int m = 0; m < (compression == 6 ? 4 : 3); ++m) masks[m] = Get32(data + 54 + 4 * m);
    }
    if (depth >= 16 && infoSize >= 56) masks[3] = Get32(data + 66);
    const std::uint64_t stride = (width * depth + 31) / 32 * 4;
    const std::uint8_t* palette = data + 14 + infoSize;
    for (std::uint64_t row = 0; row < height; ++row) {
        const std::uint8_t* bytes = data + offset + row * stride;
        for (std::uint64_t x = 0; x < width; ++x) {
            std::uint32_t colour = 0;
            if (depth <= 8) {
                const std::uint64_t bit = x * depth;
                const std::uint32_t index = (bytes[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
                if (used != 0 && index >= used) Broken("an index beyond the palette converted");
                if (palette + 4 * index + 3 > data + size) Broken("an index beyond the file converted");
                colour = ColourAt(palette + 4 * index);
            } else {
                const std::uint32_t pixel = depth == 16 ? Get16(bytes + 2 * x) : Get32(bytes + 4 * x);
                const bool transparent = masks[3] != 0 && ChannelValue(pixel, masks[3]) == 0;
                colour = transparent ? 0x00FF00
                                     : ChannelValue(pixel, masks[2]) | ChannelValue(pixel, masks[1]) << 8 |
                                           ChannelValue(pixel, masks[0]) << 16;
            }
            pixels.colours.push_back(colour);
        }
    }
    return pixels;
}

bool IsRunLengthBitmap(const std::uint8_t* data, std::size_t size) {
    if (size < kBitmapHeaderSize || data[0] != 'B' || data[1] != 'M') return false;
    const std::uint32_t depth = Get16(data + 28);
    const std::uint32_t compression = Get32(data + 30);
    return (depth == 8 && compression == 1) || (depth == 4 && compression == 2);
}

// A run-length coded bitmap that converted, decoded whole here into a grid
// of palette indices (0 where the data skips) by walking its pairs: any
// run, delta or data the reader should have refused breaks the promise.
Pixels RunLengthPixels(const std::uint8_t* data, std::size_t size) {
    const auto [offset, infoSize, fieldWidth, rawHeight, depth, compression, dataSize, used] = ReadBitmapFields(data);
    // A structured binding cannot be captured by a lambda before C++20.
    const std::uint64_t width = fieldWidth;
    if (rawHeight >= 0x80000000u) Broken("a top-down run-length coded bitmap converted");
    const std::uint64_t height = rawHeight;
    if (offset + dataSize > size) Broken("run-length data beyond the file converted");
    std::vector<std::uint8_t> grid(width * height, 0);
    const std::uint8_t* at = data + offset;
    const std::uint8_t* end = at + dataSize;
    const auto next = [&] {
        if (at == end) Broken("run-length data without its end mark converted");
        return *at++;
    };
    const auto put = [&](std::uint64_t& x, std::uint64_t y, std::uint8_t index) {
        if (x >= width || y >= height) Broken("a run beyond its row or the picture converted");
        grid[y * width + x++] = index;
    };
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    for (;;) {
        const std::uint8_t count = next();
        const std::uint8_t value = next();
        if (count > 0) {
            for (int i = 0; i < count; ++i) {
                put(x, y, static_cast<std::uint8_t>(depth == 8 ? value : i % 2 == 0 ? value >> 4 : value & 15));
            }
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            x += next();
            y += next();
            if (x > width || y >= height) Broken("a delta beyond the picture converted");
        } else {
            const int bytes = depth == 8 ? value : (value + 1) / 2;
            for (int b = 0; b < bytes; ++b) {
                const std::uint8_t byte = next();
                if (depth == 8) {
                    put(x, y, byte);
                } else {
                    put(x, y, static_cast<std::uint8_t>(byte >> 4));
                    if (2 * b + 1 < value) put(x, y, static_cast<std::uint8_t>(byte & 15));
                }
            }
            if (bytes % 2 != 0) next();
        }
    }
    const std::uint8_t* palette = data + 14 + infoSize;
    Pixels pixels;
    pixels.bottomUp = true;
    for (const std::uint8_t index : grid) {
        if (used != 0 && index >= used) Broken("an index beyond the palette converted");
        if (palette + 4 * index + 3 > data + size) Broken("an index beyond the file converted");
        pixels.colours.push_back(ColourAt(palette + 4 * index));
    }
    return pixels;
}

bool IsStreamedBitmap(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || data[0] != 'B' || data[1] != 'M') return false;
    return size < kBitmapHeaderSize || (Get16(data + 28) == 24 && Get32(data + 30) == 0);
}

// A colour of a TGA image, 15, 16, 24 or 32 bits, as a key; alpha 0 (a
// 16-bit colour's top bit where the header names one alpha bit, a 32-bit
// one's fourth byte) as pure green. A 5-bit channel is stretched as Pillow
// stretches it, v * 255 / 31 rounded down.
std::uint32_t TgaColour(const std::uint8_t* bytes, std::uint32_t bits, bool alphaBit) {
    if (bits == 24 || bits == 32) {
        return bits == 32 && bytes[3] == 0 ? 0x00FF00 : ColourAt(bytes);
    }
    const std::uint32_t value = Get16(bytes);
    if (bits == 16 && alphaBit && (value & 0x8000) == 0) return 0x00FF00;
    const auto channel = [value](int shift) { return ((value >> shift) & 31) * 255 / 31; };
    return channel(0) | channel(5) << 8 | channel(10) << 16;
}

// A TGA image that converted, its pixels unpacked whole here: the header's
// fields where the format lays them down, the image ID and any colour map
// passed over, every packet's pixels written out into one line of the
// whole picture (a packet that reaches past the last pixel cut there), then
// each pixel's colour, rows turned where they are stored right to left.
// Data beyond the file or an index outside the colour map breaks the
// promise.
Pixels TgaPixels(const std::uint8_t* data, std::size_t size) {
    if (size < 18) Broken("a TGA image shorter than its header converted");
    const std::uint32_t kind = data[2] & 7;
    const bool runLength = (data[2] & 8) != 0;
    const std::uint64_t mapFirst = Get16(data + 3);
    const std::uint64_t mapLength = data[1] == 1 ? Get16(data + 5) : 0;
    const std::uint32_t mapBits = data[7];
    const std::uint64_t width = Get16(data + 12);
    const std::uint64_t height = Get16(data + 14);
    const std::uint32_t depth = data[16];
    const bool alphaBit = (data[17] & 0x0F) == 1;
    const std::uint64_t pixelBytes = (depth + 7) / 8;
    const std::uint64_t entryBytes = (mapBits + 7) / 8;
    const std::uint64_t map = 18 + std::uint64_t{data[0]};
    std::uint64_t at = map + mapLength * entryBytes;
    const std::uint64_t total = width * height * pixelBytes;
    std::vector<std::uint8_t> line;
    while (line.size() < total) {
        std::uint64_t count = width * height;
        bool run = false;
        if (runLength) {
            if (at >= size) Broken("run-length data beyond the file converted");
            count = (data[at] & 0x7Fu) + 1;
            run = (data[at] & 0x80) != 0;
            ++at;
        }
        // Raw pixels past the picture's last need not be in the file.
        const std::uint64_t bytes = run ? pixelBytes : std::min(count * pixelBytes, total - line.size());
        if (at + bytes > size) Broken("pixel data beyond the file converted");
        for (std::uint64_t p = 0; p < (run ? count : 1); ++p) line.insert(line.end(), data + at, data + at + bytes);
        at += bytes;
    }
    Pixels pixels;
    pixels.bottomUp = (data[17] & 0x20) == 0;
    for (std::uint64_t row = 0; row < height; ++row) {
        for (std::uint64_t column = 0; column < width; ++column) {
            const std::uint64_t x = (data[17] & 0x10) != 0 ? width - 1 - column : column;
            const std::uint8_t* pixel = line.data() + (row * width + x) * pixelBytes;
            std::uint32_t colour = 0;
            if (kind == 3) {
                colour = depth == 16 && pixel[1] == 0 ? 0x00FF00 : pixel[0] * 0x010101u;
            } else if (kind == 1) {
                const std::uint64_t index = pixel[0];
                if (index < mapFirst || index >= mapFirst + mapLength) {
                    Broken("an index outside the colour map converted");
                }
                colour = TgaColour(data + map + (index - mapFirst) * entryBytes, mapBits, alphaBit);
            } else {
                colour = TgaColour(pixel, depth, alphaBit);
            }
            pixels.colours.push_back(colour);
        }
    }
    return pixels;
}

bool IsJpeg(const std::uint8_t* data, std::size_t size) {
    return size >= kJpegSignatureSize && IsJpegSignature(data);
}

bool IsPng(const std::uint8_t* data, std::size_t size) {
    return size >= kPngSignatureSize && std::memcmp(data, kPngSignature, kPngSignatureSize) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const bool streamed = IsStreamedBitmap(data, size);
    const Expectation expected = Expect(data, size);
    MemorySource source(data, size);
    MemorySink sink;
    std::unique_ptr<PixelRows> rows;
    try {
        rows = OpenImage(source);
        PixelConversion conversion(*rows);
        conversion.WriteTo(sink);
    } catch (const std::bad_alloc&) {
        if (streamed) CheckOutOfMemory(expected);
        return 0;
    } catch (const EOutOfMemory&) {
        if (streamed) CheckOutOfMemory(expected);
        return 0;
    } catch (const EInOutError& error) {
        if (streamed) CheckFileError(expected, error);
        return 0;
    } catch (const Exception& error) {
        if (streamed) CheckRefusal(expected, error);
        if (error.Message().empty()) Broken("a failure without a message");
        return 0;
    }
    // Only running out of memory may stop a bitmap that converts.
    if (streamed && expected.outcome != Outcome::kConverts) Broken("a bitmap that must fail converted");

    const FrameSize frame = rows->Frame();
    const std::uint64_t width = frame.width;
    const std::uint64_t height = frame.height;
    const std::vector<std::uint8_t>& out = sink.Bytes();
    if (out.size() != kFrameDataOffset + width * height) Broken("the output has the wrong size");
    if (streamed && (width != expected.width || height != expected.height)) Broken("the frame has the wrong size");
    CheckHead(out, width, height);
    Pixels pixels;
    if (streamed) {
        CheckFrame(BitmapPixels(data, expected), out, width, height);
    } else if (IsPng(data, size)) {
        if (!PngPixels(data, size, pixels)) Broken("a PNG image converted that libspng cannot decode whole");
        CheckFrame(pixels, out, width, height);
    } else if (IsJpeg(data, size)) {
        if (!JpegPixels(data, size, pixels)) Broken("a JPEG image converted that libjpeg cannot decode whole");
        CheckFrame(pixels, out, width, height);
    } else if (IsRunLengthBitmap(data, size)) {
        CheckFrame(RunLengthPixels(data, size), out, width, height);
    } else if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
        CheckFrame(DepthPixels(data, size), out, width, height);
    } else {
        // Nothing else converts but a TGA image, which has no signature.
        CheckFrame(TgaPixels(data, size), out, width, height);
    }
    return 0;
}
