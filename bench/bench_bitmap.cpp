#include "bench/bench_bitmap.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "platform/exceptions.h"
#include "platform/raw_file.h"
#include "tests/support/bitmap_builder.h"

namespace vorlent::bench {

namespace {

constexpr std::uint32_t kGreen = 0x00FF00;  // blue 0, green 255, red 0

// Colours spread over the whole 24-bit range: an odd multiplier is a
// bijection modulo 2^24, so they are distinct; green and black are skipped
// because the colour table holds them from the start.
std::vector<std::uint32_t> Palette(std::uint32_t colours) {
    std::vector<std::uint32_t> palette;
    for (std::uint32_t k = 1; palette.size() < colours; ++k) {
        const std::uint32_t colour = (k * 0x9E3779B1u) & 0xFFFFFFu;
        if (colour != 0 && colour != kGreen) palette.push_back(colour);
    }
    return palette;
}

}  // namespace

std::string BenchImage::Name() const {
    return std::to_string(width) + "x" + std::to_string(height) + "/" + std::to_string(colours) + "colours";
}

std::uint64_t BenchImage::FileBytes() const {
    return 54 + test::BitmapRowStride(width) * height;
}

void WriteBenchBitmap(const BenchImage& image, const std::string& path) {
    const std::vector<std::uint32_t> palette = Palette(image.colours);
    const auto stride = static_cast<std::size_t>(test::BitmapRowStride(image.width));  // at most 196608
    // A side of 65535 can make the file larger than 4 GiB: the header's
    // sizes keep their low 32 bits, which the reader does not examine.
    const test::Bytes header = test::BitmapHeader(image.width, image.height);

    RawFile file = RawFile::CreateNew(path);
    file.WriteExact(header.data(), header.size());
    std::vector<std::uint8_t> row(stride, 0);
    std::uint32_t random = 0x2545F491u;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::size_t x = 0; x < image.width; ++x) {
            // xorshift32: cheap, and no pattern a lookup could profit from.
            random ^= random << 13;
            random ^= random >> 17;
            random ^= random << 5;
            const std::uint32_t colour =
                palette[static_cast<std::size_t>((std::uint64_t{random} * palette.size()) >> 32)];
            row[3 * x] = static_cast<std::uint8_t>(colour);
            row[3 * x + 1] = static_cast<std::uint8_t>(colour >> 8);
            row[3 * x + 2] = static_cast<std::uint8_t>(colour >> 16);
        }
        file.WriteExact(row.data(), row.size());
    }
    file.Close();
}

bool WriteBenchBitmapInChild(const BenchImage& image, const std::string& path) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        try {
            WriteBenchBitmap(image, path);
        } catch (const Exception& error) {
            std::fprintf(stderr, "cannot build %s: %s\n", path.c_str(), error.what());
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace vorlent::bench
