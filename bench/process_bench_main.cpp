// Whole processes: vorlent-convert against the floor program, which does
// the same file work without computing anything (bench/floor_main.cpp).
//
//   vorlent-process-bench [--rounds N] FLOOR CONVERTER [CONVERTER...]
//
// For each image every round runs the floor and then each converter once,
// all writing the same output, so each replaces a file of the same size and
// whatever slows the machine in that round slows all of them. Printed per
// program: the median wall time, peak resident memory and page faults, and
// for a converter the median of its per-round ratios to the floor and its
// peak above the idle process (the same converter showing its help text).
// A further converter (an older build, say) is measured in the same rounds.
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_bitmap.h"
#include "bench/scratch_folder.h"
#include "platform/exceptions.h"

namespace {

using vorlent::bench::BenchImage;

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kMaxRatio = 1.15;
constexpr long kMaxGrowthKiB = 8 * 1024;

struct Run {
    double ms = 0;
    long peakKiB = 0;
    long faults = 0;
};

// Runs `arguments` (the program first) with its output thrown away. fork
// rather than posix_spawn: a child that shares this process's memory until
// it starts the program would report this process's peak as its own. This
// process stays small (the bitmaps are built in children), so the copy a
// fork makes does not show in the peak either.
Run RunProcess(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    std::fflush(nullptr);  // or the child's copy of unwritten output is written twice
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (!std::freopen("/dev/null", "w", stdout)) _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) {
        std::perror("cannot run");
        std::exit(2);
    }
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed (status %d)\n", arguments[0].c_str(), status);
        std::exit(2);
    }
    Run run;
    run.ms = std::chrono::duration<double, std::milli>(end - start).count();
    run.peakKiB = usage.ru_maxrss;  // KiB on Linux
    run.faults = usage.ru_minflt + usage.ru_majflt;
    return run;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template <typename Field>
double MedianOf(const std::vector<Run>& runs, Field field) {
    std::vector<double> values;
    for (const Run& run : runs) values.push_back(static_cast<double>(run.*field));
    return Median(values);
}

struct Program {
    std::string path;
    long idleKiB = 0;  // converters only
    std::vector<Run> runs;
};

// True when every target this image has was met.
bool MeasureImage(const BenchImage& image, bool ratioTarget, Program& floor, std::vector<Program>& converters,
                  int rounds, const vorlent::bench::ScratchFolder& folder) {
    std::string name = image.Name();
    std::replace(name.begin(), name.end(), '/', '-');
    const std::string source = folder.File(name + ".bmp");
    const std::string output = folder.File(name + ".bam");
    if (!WriteBenchBitmapInChild(image, source)) std::exit(2);
    const std::uint64_t outputBytes = 1064 + std::uint64_t{image.width} * image.height;

    floor.runs.clear();
    for (Program& converter : converters) converter.runs.clear();
    // Round 0 only warms the caches and creates the output the others replace.
    for (int round = 0; round <= rounds; ++round) {
        const Run floorRun = RunProcess({floor.path, source, output, std::to_string(outputBytes)});
        if (round > 0) floor.runs.push_back(floorRun);
        for (Program& converter : converters) {
            const Run run = RunProcess({converter.path, "-o", output, source});
            if (std::filesystem::file_size(output) != outputBytes) {
                std::fprintf(stderr, "%s wrote %s of a wrong size\n", converter.path.c_str(), output.c_str());
                std::exit(2);
            }
            if (round > 0) converter.runs.push_back(run);
        }
    }
    std::filesystem::remove(source);
    std::filesystem::remove(output);

    std::printf("%s, %s (%.1f MiB source, %.1f MiB output), medians of %d rounds:\n", image.Name().c_str(),
                image.width * 3 % 4 == 0 ? "unpadded" : "padded", static_cast<double>(image.FileBytes()) / kMiB,
                static_cast<double>(outputBytes) / kMiB, rounds);
    std::printf("  %-40s %8.1f ms  peak %7ld KiB  faults %6.0f\n", floor.path.c_str(), MedianOf(floor.runs, &Run::ms),
                static_cast<long>(MedianOf(floor.runs, &Run::peakKiB)), MedianOf(floor.runs, &Run::faults));
    bool met = true;
    for (const Program& converter : converters) {
        std::vector<double> ratios;
        for (std::size_t r = 0; r < converter.runs.size(); ++r)
            ratios.push_back(converter.runs[r].ms / floor.runs[r].ms);
        const double ratio = Median(ratios);
        const auto peakKiB = static_cast<long>(MedianOf(converter.runs, &Run::peakKiB));
        const long growthKiB = peakKiB - converter.idleKiB;
        std::printf("  %-40s %8.1f ms  peak %7ld KiB  faults %6.0f  convert/floor %.2f  above idle %ld KiB\n",
                    converter.path.c_str(), MedianOf(converter.runs, &Run::ms), peakKiB,
                    MedianOf(converter.runs, &Run::faults), ratio, growthKiB);
        // Only the first converter is the one under test.
        if (&converter != &converters.front()) continue;
        if (ratioTarget) {
            std::printf("    target convert/floor <= %.2f: %s\n", kMaxRatio, ratio <= kMaxRatio ? "met" : "MISSED");
            met = met && ratio <= kMaxRatio;
        }
        std::printf("    target peak <= idle + %ld KiB: %s\n", kMaxGrowthKiB,
                    growthKiB <= kMaxGrowthKiB ? "met" : "MISSED");
        met = met && growthKiB <= kMaxGrowthKiB;
    }
    return met;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 7;
    int first = 1;
    if (argc > 2 && std::string(argv[1]) == "--rounds") {
        rounds = std::atoi(argv[2]);
        first = 3;
    }
    if (argc - first < 2 || rounds < 1) {
        std::fprintf(stderr, "usage: %s [--rounds N] FLOOR CONVERTER [CONVERTER...]\n", argv[0]);
        return 2;
    }
    Program floor{argv[first], 0, {}};
    std::vector<Program> converters;
    for (int a = first + 1; a < argc; ++a) {
        Program converter{argv[a], 0, {}};
        std::vector<double> idle;
        for (int r = 0; r < 3; ++r) idle.push_back(static_cast<double>(RunProcess({converter.path, "--help"}).peakKiB));
        converter.idleKiB = static_cast<long>(Median(idle));
        std::printf("idle %s (--help): peak %ld KiB\n", converter.path.c_str(), converter.idleKiB);
        converters.push_back(converter);
    }

    const vorlent::bench::ScratchFolder folder;
    std::printf("scratch folder %s (%s)\n\n", folder.Path().c_str(), folder.FileSystem().c_str());
    bool met = true;
    met = MeasureImage(BenchImage{512, 512, 200}, false, floor, converters, rounds, folder) && met;
    met = MeasureImage(BenchImage{4096, 4096, 200}, true, floor, converters, rounds, folder) && met;
    met = MeasureImage(BenchImage{4095, 4096, 200}, true, floor, converters, rounds, folder) && met;
    std::printf("\n%s\n", met ? "every target met" : "some target MISSED");
    return 0;
}
