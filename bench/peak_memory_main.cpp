// Peak memory of one conversion against the process's idle footprint.
//
//   vorlent-peak-memory [WIDTH HEIGHT COLOURS]     (default 4096 4096 200)
//
// A child process builds the bitmap, so the builder's memory never counts;
// this process then notes its peak resident size, converts once, and notes
// it again. The conversion holds a block of rows at a time, so whatever the
// image it may use 8 MiB; the exit status is 1 when it used more.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_bitmap.h"
#include "bench/scratch_folder.h"
#include "conversion/output_file.h"
#include "platform/exceptions.h"

namespace {

using vorlent::bench::BenchImage;

long PeakResidentKiB() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;  // KiB on Linux
}

}  // namespace

int main(int argc, char** argv) {
    BenchImage image{4096, 4096, 200};
    if (argc == 4) {
        image.width = static_cast<std::uint16_t>(std::atoi(argv[1]));
        image.height = static_cast<std::uint16_t>(std::atoi(argv[2]));
        image.colours = static_cast<std::uint32_t>(std::atoi(argv[3]));
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: %s [WIDTH HEIGHT COLOURS]\n", argv[0]);
        return 2;
    }

    const vorlent::bench::ScratchFolder folder;
    const std::string source = folder.File("source.bmp");
    if (!WriteBenchBitmapInChild(image, source)) return 2;

    const long idleKiB = PeakResidentKiB();
    try {
        vorlent::ConvertBitmapFile(source, folder.File("out.bam"));
    } catch (const vorlent::Exception& error) {
        std::fprintf(stderr, "conversion failed: %s\n", error.what());
        return 2;
    }
    const long peakKiB = PeakResidentKiB();

    const long long boundKiB = 8 * 1024;
    const long long growthKiB = peakKiB - idleKiB;
    std::printf("peak memory, %s: idle %ld KiB, peak %ld KiB, growth %lld KiB, bound %lld KiB: %s\n",
                image.Name().c_str(), idleKiB, peakKiB, growthKiB, boundKiB, growthKiB <= boundKiB ? "within" : "OVER");
    return growthKiB <= boundKiB ? 0 : 1;
}
