// Writes fixtures with the tests' own builders, for the scripts that need
// them as files.
//   vorlent-fixtures fuzz-seeds FOLDER   the fuzzer's seeds: small bitmaps
//                                        that convert, small bitmaps broken
//                                        in one way each, small PNG images
//                                        of every colour type and depth, and
//                                        small GIFs of every disposal
//   vorlent-fixtures colour-limit FILE   the README's picture of the colour
//                                        limit: a 32 x 24 bitmap of 384 colours
//   vorlent-fixtures transparency-ball FILE
//                                        the README's picture of transparency:
//                                        a 24 x 24 PNG image of a ball with a
//                                        half-transparent rim on nothing
//   vorlent-fixtures gradient FILE       a 64 x 64 PNG image of 4096 colours,
//                                        a photograph's many colours in small
//   vorlent-fixtures huge-image WIDTH HEIGHT FILE bmp24|bmp32|png
//                                        a picture too large to hold, written
//                                        in pieces: black but for three rows
//                                        (bench/huge_bitmap.py checks them)
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/bitmap_builder.h"
#include "tests/support/gif_builder.h"
#include "tests/support/image_builders.h"

namespace {

using vorlent::PixelTriple;
using namespace vorlent::test;

// A bitmap of `width` x `rows` distinct colours, each row padded to 4 bytes.
BitmapRecipe DistinctPixels(std::int32_t width, std::int32_t height) {
    BitmapRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    const std::int32_t rows = height < 0 ? -height : height;
    for (std::int32_t r = 0; r < rows; ++r) {
        std::vector<PixelTriple> row;
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint32_t i = static_cast<std::uint32_t>(r * width + x);
            row.push_back(PixelTriple{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8),
                                      static_cast<std::uint8_t>(1 + i % 251)});
        }
        recipe.rows.push_back(row);
    }
    return recipe;
}

Bytes Distinct(std::int32_t width, std::int32_t height) {
    return BuildBitmap(DistinctPixels(width, height));
}

// A 2 x 2 bitmap with the 32-bit field at `at` set to `value`.
Bytes TwoByTwoWith(std::size_t at, std::uint32_t value) {
    Bytes bytes = Distinct(2, 2);
    Put32(bytes, at, value);
    return bytes;
}

Bytes Cut(Bytes bytes, std::size_t keep) {
    bytes.resize(keep);
    return bytes;
}

Bytes Claiming(std::int32_t width, std::int32_t height, std::int32_t claimedWidth, std::int32_t claimedHeight) {
    Bytes bytes = Distinct(width, height);
    Put32(bytes, 18, static_cast<std::uint32_t>(claimedWidth));
    Put32(bytes, 22, static_cast<std::uint32_t>(claimedHeight));
    return bytes;
}

std::map<std::string, Bytes> Bitmaps() {
    std::map<std::string, Bytes> seeds;
    // Bitmaps that convert.
    seeds["good-1x1.bmp"] = Distinct(1, 1);
    seeds["good-2x2.bmp"] = Distinct(2, 2);
    seeds["good-2x2-top-down.bmp"] = Distinct(2, -2);
    seeds["good-4x1.bmp"] = Distinct(4, 1);
    BitmapRecipe recipe = DistinctPixels(2, 1);
    recipe.omitLastRowPadding = true;
    seeds["good-2x1-last-padding-missing.bmp"] = BuildBitmap(recipe);
    recipe = DistinctPixels(3, 2);
    recipe.gapBeforePixels = 8;
    recipe.coloursUsed = 2;
    seeds["good-palette-before-pixels.bmp"] = BuildBitmap(recipe);
    recipe = DistinctPixels(2, 2);
    recipe.gapBeforePixels = 108 - 40;
    Bytes version4 = BuildBitmap(recipe);
    Put32(version4, 14, 108);  // the header's size
    seeds["good-version4-header.bmp"] = version4;
    seeds["good-300-colours.bmp"] = Distinct(20, 15);
    recipe = DistinctPixels(2, 2);
    recipe.trailingBytes = 5;
    seeds["good-trailing-bytes.bmp"] = BuildBitmap(recipe);
    // Run-length coded, with four palette entries: runs, an absolute run
    // with its padding, a delta and the end marks.
    const Bytes rle8 = {3, 1, 1, 2, 0, 0, 0, 3, 1, 2, 3, 0, 0, 2, 0, 1, 1, 3, 0, 1};
    const Bytes rle4 = {4, 0x12, 0, 0, 0, 3, 0x23, 0x10, 0, 2, 0, 1, 1, 0x30, 0, 1};
    seeds["good-rle8.bmp"] = BuildRunLengthBitmap(4, 4, 8, rle8, 4);
    seeds["good-rle4.bmp"] = BuildRunLengthBitmap(4, 4, 4, rle4, 4);

    // Bitmaps broken in one way each.
    seeds["empty.bmp"] = {};
    seeds["header-cut-short.bmp"] = Cut(Distinct(2, 2), 53);
    Bytes wrongSignature = Distinct(2, 2);
    wrongSignature[1] = 'A';
    seeds["wrong-signature.bmp"] = wrongSignature;
    seeds["core-header.bmp"] = TwoByTwoWith(14, 12);
    for (const std::uint16_t bits : {1, 4, 8, 16, 32}) {
        Bytes bytes = Distinct(2, 2);
        Put16(bytes, 28, bits);
        seeds["bits-" + std::to_string(bits) + ".bmp"] = bytes;
    }
    seeds["compressed.bmp"] = TwoByTwoWith(30, 1);
    seeds["rle8-run-past-row-end.bmp"] = BuildRunLengthBitmap(3, 4, 8, rle8, 4);
    seeds["rle8-without-end.bmp"] = BuildRunLengthBitmap(4, 4, 8, Cut(rle8, 16), 4);
    seeds["width-zero.bmp"] = TwoByTwoWith(18, 0);
    seeds["width-negative.bmp"] = TwoByTwoWith(18, static_cast<std::uint32_t>(-2));
    seeds["width-too-large.bmp"] = TwoByTwoWith(18, 65536);
    seeds["height-zero.bmp"] = TwoByTwoWith(22, 0);
    seeds["height-most-negative.bmp"] = TwoByTwoWith(22, 0x80000000u);
    seeds["height-too-large.bmp"] = TwoByTwoWith(22, 65536);
    seeds["pixel-offset-negative.bmp"] = TwoByTwoWith(10, 0x80000036u);
    seeds["pixel-offset-at-end.bmp"] = TwoByTwoWith(10, 70);
    seeds["cut-in-first-row.bmp"] = Cut(Distinct(2, 2), 54 + 5);
    seeds["cut-in-last-row.bmp"] = Cut(Distinct(2, 2), 54 + 13);
    seeds["claims-65535x65535.bmp"] = Claiming(1, 1, 65535, 65535);
    seeds["claims-65535x65535-top-down.bmp"] = Claiming(1, 1, 65535, -65535);
    seeds["claims-1x65535.bmp"] = Claiming(1, 3, 1, 65535);
    return seeds;
}

// Every colour type and depth, plain and interlaced, some with a tRNS chunk,
// deflated for real and with every filter type.
std::map<std::string, Bytes> PngImages() {
    struct Kind {
        std::uint8_t colourType;
        std::uint32_t samples;
        std::vector<std::uint8_t> depths;
    };
    const Kind kinds[] = {
        {0, 1, {1, 2, 4, 8, 16}}, {2, 3, {8, 16}}, {3, 1, {1, 2, 4, 8}}, {4, 2, {8, 16}}, {6, 4, {8, 16}}};
    std::map<std::string, Bytes> seeds;
    for (const Kind& kind : kinds) {
        for (const std::uint8_t depth : kind.depths) {
            for (const bool interlaced : {false, true}) {
                PngRecipe recipe;
                recipe.width = 5;
                recipe.height = 3;
                recipe.bitDepth = depth;
                recipe.colourType = kind.colourType;
                recipe.interlaced = interlaced;
                recipe.deflated = true;
                recipe.everyFilter = true;
                // Varied samples over the whole range of the depth (a 16-bit
                // one repeats its byte), so alpha is partly transparent too.
                const std::uint32_t largest = depth == 16 ? 0xFF : (1u << depth) - 1;
                const std::uint32_t scale = depth == 16 ? 257 : 1;
                recipe.samples = [&kind, largest, scale](std::uint32_t x, std::uint32_t y) {
                    std::vector<std::uint32_t> samples;
                    for (std::uint32_t s = 0; s < kind.samples; ++s)
                        samples.push_back(((x * 37 + y * 11 + s * 13) & largest) * scale);
                    return samples;
                };
                if (kind.colourType == 3) {
                    for (std::uint32_t i = 0; i < 3 * (1u << depth); ++i)
                        recipe.palette.push_back(static_cast<std::uint8_t>(i));
                    recipe.transparency = {0x00, 0x80};
                } else if (kind.colourType == 0 || kind.colourType == 2) {
                    recipe.transparency = Bytes(2 * kind.samples, 0);
                }
                const std::string name = "good-" + std::to_string(kind.colourType) + "-" + std::to_string(depth) +
                                         (interlaced ? "-interlaced" : "") + ".png";
                seeds[name] = BuildPng(recipe);
            }
        }
    }
    return seeds;
}

// GIFs of every feature the reader draws: frames of each disposal through a
// global and a local table with a transparent index, an image beyond the
// screen, and an interlaced image.
std::map<std::string, Bytes> GifImages() {
    GifRecipe animation;
    animation.width = 6;
    animation.height = 5;
    animation.globalTable = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {0, 0, 0}};
    for (int disposal = 0; disposal < 4; ++disposal) {
        GifImageRecipe image;
        image.left = static_cast<std::uint16_t>(disposal);
        image.top = static_cast<std::uint16_t>(disposal % 2);
        image.width = 4;
        image.height = 4;
        image.disposal = disposal;
        image.transparentIndex = 3;
        if (disposal == 2) image.localTable = {{255, 255, 0}, {0, 255, 255}, {9, 9, 9}, {1, 2, 3}};
        for (std::uint8_t i = 0; i < 16; ++i) image.indices.push_back(static_cast<std::uint8_t>((i + disposal) % 4));
        image.codeSize = 2;
        animation.images.push_back(image);
    }
    GifRecipe interlaced;
    interlaced.width = 3;
    interlaced.height = 9;
    interlaced.globalTable = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {0, 0, 0}};
    GifImageRecipe lines;
    lines.width = 3;
    lines.height = 9;
    lines.interlaced = true;
    for (std::uint8_t i = 0; i < 27; ++i) lines.indices.push_back(static_cast<std::uint8_t>(i / 3 % 4));
    interlaced.images = {lines};
    return {{"good-animation.gif", BuildGif(animation)}, {"good-interlaced.gif", BuildGif(interlaced)}};
}

// Hue across (mirrored, 16 hues), brightness down: the steps of Python's
// colorsys.hsv_to_rgb and round(), which drew this picture first, so the
// README's pictures keep their pixels.
PixelTriple ColourLimitPixel(std::int32_t x, std::int32_t yFromTop) {
    const double h = std::min(x, 31 - x) / 16.0 * 0.8;
    const double s = 0.75;
    const double v = 1.0 - 0.6 * yFromTop / 23;
    const int i = static_cast<int>(h * 6.0);
    const double f = h * 6.0 - i;
    const double p = v * (1.0 - s);
    const double q = v * (1.0 - s * f);
    const double t = v * (1.0 - s * (1.0 - f));
    const double rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    const double* c = rgb[i % 6];
    auto byte = [](double value) { return static_cast<std::uint8_t>(std::nearbyint(value * 255)); };
    return PixelTriple{byte(c[2]), byte(c[1]), byte(c[0])};
}

Bytes ColourLimit() {
    BitmapRecipe recipe;
    recipe.width = 32;
    recipe.height = 24;
    for (std::int32_t y = 23; y >= 0; --y) {  // stored from the bottom
        std::vector<PixelTriple> row;
        for (std::int32_t x = 0; x < 32; ++x) row.push_back(ColourLimitPixel(x, y));
        recipe.rows.push_back(row);
    }
    return BuildBitmap(recipe);
}

// Red, green, blue, alpha: a ball lit from the upper left, a rim of half
// alpha, nothing around it.
std::vector<std::uint32_t> BallPixel(std::uint32_t x, std::uint32_t y) {
    const double distance = std::hypot(x + 0.5 - 12, y + 0.5 - 12);
    if (distance > 10.5) return {0, 0, 0, 0};
    if (distance > 9.5) return {90, 30, 140, 128};
    const double light = std::max(0.0, 1.0 - std::hypot(x - 8.0, y - 8.0) / 14);
    auto sample = [](double value) { return static_cast<std::uint32_t>(std::nearbyint(value)); };
    return {sample(120 + 120 * light), sample(40 + 100 * light), sample(160 + 80 * light), 255};
}

Bytes TransparencyBall() {
    PngRecipe recipe;
    recipe.width = 24;
    recipe.height = 24;
    recipe.colourType = 6;
    recipe.deflated = true;
    recipe.samples = BallPixel;
    return BuildPng(recipe);
}

Bytes Gradient() {
    PngRecipe recipe;
    recipe.width = 64;
    recipe.height = 64;
    recipe.colourType = 2;
    recipe.deflated = true;
    recipe.samples = [](std::uint32_t x, std::uint32_t y) {
        return std::vector<std::uint32_t>{x * 4, y * 4, (x + y) * 2};
    };
    return BuildPng(recipe);
}

// The huge picture's rows that are not black, by row of the file: row 5 runs
// through 250 colours, the middle row the same shifted, and the last row
// starts with a colour seen nowhere before, so it reaches the colour table
// after every other pixel. A later row wins where they meet.
std::map<std::uint64_t, std::vector<PixelTriple>> HugeImageRows(std::uint32_t width, std::uint32_t height) {
    auto colour = [](std::uint32_t k) { return PixelTriple{static_cast<std::uint8_t>(k % 250 + 1), 7, 9}; };
    std::map<std::uint64_t, std::vector<PixelTriple>> rows;
    for (const std::uint32_t shift : {0u, 17u}) {
        std::vector<PixelTriple>& row = rows[shift == 0 ? 5 : height / 2];
        row.clear();
        for (std::uint32_t x = 0; x < width; ++x) row.push_back(colour(x + shift));
    }
    std::vector<PixelTriple>& last = rows[height - 1];
    last.clear();
    for (std::uint32_t x = 0; x < width; ++x) last.push_back(x < 3 ? PixelTriple{50, 100, 200} : colour(x));
    return rows;
}

// A sparse bitmap: only the header and the rows that are not black are
// written, the rest are holes of the file.
void WriteHugeBitmap(std::uint32_t width, std::uint32_t height, std::uint16_t bits, const std::string& path) {
    const std::uint64_t stride = BitmapRowStride(static_cast<std::int32_t>(width), bits);
    std::ofstream out(path, std::ios::binary);
    const Bytes header = BitmapHeader(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), bits);
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    for (const auto& [r, pixels] : HugeImageRows(width, height)) {
        Bytes row;
        for (const PixelTriple& p : pixels) {
            row.insert(row.end(), {p.blue, p.green, p.red});
            if (bits == 32) row.push_back(0);
        }
        row.resize(static_cast<std::size_t>(stride), 0);
        out.seekp(static_cast<std::streamoff>(54 + r * stride));
        out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
    }
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
    out.close();
    std::filesystem::resize_file(path, 54 + stride * height);
}

// An RGBA PNG image deflated a row at a time through one stream, in image
// data chunks of about a mebibyte, so no more than a row is ever held.
void WriteHugePng(std::uint32_t width, std::uint32_t height, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    auto put = [&out](const Bytes& bytes) {
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    put(PngHead(width, height, 8, 6));
    const auto special = HugeImageRows(width, height);
    z_stream stream{};
    if (deflateInit(&stream, 6) != Z_OK) throw std::runtime_error("zlib cannot start");
    Bytes pending;
    auto deflate = [&stream, &pending](Bytes& row, int flush) {
        stream.next_in = row.data();
        stream.avail_in = static_cast<uInt>(row.size());
        std::uint8_t buffer[1 << 16];
        do {
            stream.next_out = buffer;
            stream.avail_out = sizeof buffer;
            ::deflate(&stream, flush);
            pending.insert(pending.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    };
    for (std::uint64_t r = 0; r < height; ++r) {
        Bytes row{0};  // filter type: none
        const auto found = special.find(r);
        for (std::uint32_t x = 0; x < width; ++x) {
            const PixelTriple p = found == special.end() ? PixelTriple{0, 0, 0} : found->second[x];
            row.insert(row.end(), {p.red, p.green, p.blue, 0xFF});
        }
        deflate(row, Z_NO_FLUSH);
        if (pending.size() >= 1u << 20) {
            put(PngChunk("IDAT", pending));
            pending.clear();
        }
    }
    Bytes none;
    deflate(none, Z_FINISH);
    deflateEnd(&stream);
    put(PngChunk("IDAT", pending));
    put(PngChunk("IEND", {}));
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

bool WriteAll(const std::string& folder, const std::map<std::string, Bytes>& files) {
    for (const auto& [name, bytes] : files) {
        const std::string path = folder + "/" + name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::cerr << "vorlent-fixtures: cannot write " << path << "\n";
            return false;
        }
    }
    return true;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    return WriteAll(folder, {{path.substr(slash + 1), bytes}});
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc == 3 || argc == 6 ? argv[1] : "";
    try {
        if (command == "huge-image" && argc == 6) {
            const std::string kind = argv[5];
            const auto width = static_cast<std::uint32_t>(std::stoul(argv[2]));
            const auto height = static_cast<std::uint32_t>(std::stoul(argv[3]));
            if (std::filesystem::exists(argv[4])) throw std::runtime_error(std::string(argv[4]) + " exists");
            if (kind == "png") WriteHugePng(width, height, argv[4]);
            if (kind == "bmp24" || kind == "bmp32") WriteHugeBitmap(width, height, kind == "bmp24" ? 24 : 32, argv[4]);
            if (kind == "png" || kind == "bmp24" || kind == "bmp32") return 0;
        }
        if (command == "fuzz-seeds") {
            return WriteAll(argv[2], Bitmaps()) && WriteAll(argv[2], PngImages()) && WriteAll(argv[2], GifImages()) ? 0
                                                                                                                    : 1;
        }
        if (command == "colour-limit") return WriteFile(argv[2], ColourLimit()) ? 0 : 1;
        if (command == "transparency-ball") return WriteFile(argv[2], TransparencyBall()) ? 0 : 1;
        if (command == "gradient") return WriteFile(argv[2], Gradient()) ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "vorlent-fixtures: " << e.what() << "\n";
        return 1;
    }
    std::cerr << "usage: vorlent-fixtures fuzz-seeds FOLDER\n"
                 "       vorlent-fixtures colour-limit FILE\n"
                 "       vorlent-fixtures transparency-ball FILE\n"
                 "       vorlent-fixtures gradient FILE\n"
                 "       vorlent-fixtures huge-image WIDTH HEIGHT FILE bmp24|bmp32|png\n";
    return 2;
}
