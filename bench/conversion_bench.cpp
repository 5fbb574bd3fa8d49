// Conversion speed against the speed of plainly reading the same file.
//
// Every iteration first reads the source bitmap through the file layer in
// large blocks and does nothing with the bytes, then converts it; both are
// timed in the same iteration, so whatever slows the machine at that moment
// slows both. Reported per image:
//   Time        the conversion (manual time)
//   CPU         the process's processor time for the whole iteration, the
//               plain read included
//   MiB/s       bitmap file bytes converted per second
//   read_MiB/s  bitmap file bytes plainly read per second
//   conv/read   conversion time divided by plain reading time
// The steps benchmark splits one conversion of the largest image into its
// steps, to show what the flush to disk before the replace costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "bench/bench_bitmap.h"
#include "bench/scratch_folder.h"
#include "conversion/core/colour_table.h"
#include "conversion/core/frame_file.h"
#include "conversion/output_file.h"
#include "conversion/readers/bitmap24_reader.h"
#include "platform/file_system.h"
#include "platform/raw_file.h"
#include "tests/support/read_pixels.h"

namespace vorlent::bench {

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr std::size_t kPlainReadBlock = 256 * 1024;

ScratchFolder& Folder() {
    static ScratchFolder folder;
    return folder;
}

// Each image is built once, on first use, and kept for every repetition.
std::string SourceFor(const BenchImage& image) {
    static std::map<std::string, std::string> built;
    const std::string name = image.Name();
    auto found = built.find(name);
    if (found != built.end()) return found->second;
    std::string fileName = name;
    for (char& c : fileName) {
        if (c == '/') c = '-';
    }
    const std::string path = Folder().File(fileName + ".bmp");
    WriteBenchBitmap(image, path);
    built.emplace(name, path);
    return path;
}

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

void ReadPlainly(const std::string& path, std::vector<std::uint8_t>& block, std::uint64_t bytes) {
    RawFile file = RawFile::OpenForReading(path);
    while (bytes > 0) {
        const std::size_t count = bytes < block.size() ? static_cast<std::size_t>(bytes) : block.size();
        file.ReadExact(block.data(), count);
        bytes -= count;
    }
    file.Close();
    benchmark::DoNotOptimize(block.data());
}

void ConvertAgainstPlainRead(benchmark::State& state, BenchImage image) {
    const std::string source = SourceFor(image);
    const std::string output = Folder().File("out.bam");
    const std::uint64_t bytes = image.FileBytes();
    std::vector<std::uint8_t> block(kPlainReadBlock);

    double readSeconds = 0;
    double convertSeconds = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        ReadPlainly(source, block, bytes);
        const Clock::time_point read = Clock::now();
        ConvertBitmapFile(source, output);
        const Clock::time_point converted = Clock::now();
        readSeconds += Seconds(start, read);
        convertSeconds += Seconds(read, converted);
        state.SetIterationTime(Seconds(read, converted));
    }
    const double totalMiB = static_cast<double>(bytes) * static_cast<double>(state.iterations()) / kMiB;
    state.counters["MiB/s"] = totalMiB / convertSeconds;
    state.counters["read_MiB/s"] = totalMiB / readSeconds;
    state.counters["conv/read"] = convertSeconds / readSeconds;
    state.SetLabel(image.width * 3 % 4 == 0 ? "unpadded" : "padded");
}

// The steps of one conversion, as the run takes them, each timed on its own.
// Reading, indexing and writing the frame bytes go hand in hand, a block of
// rows at a time, so they are timed together.
void ConversionSteps(benchmark::State& state, BenchImage image) {
    const std::string source = SourceFor(image);
    const std::string output = Folder().File("steps.bam");
    const std::string temporary = Folder().File("steps.bam.tmp");

    double convertSeconds = 0, flushSeconds = 0, replaceSeconds = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        RawFile input = RawFile::OpenForReading(source);
        const BitmapLayout layout = ReadBitmapHeader(input);
        RawFile out = RawFile::CreateNew(temporary);
        ColourTable table = CreateColourTable();
        IndexStream stream =
            CreateIndexStream(static_cast<std::int64_t>(RowsPerWrite(layout.frame) * layout.frame.width));
        test::ReadPixels(input, layout, table, stream,
                         [&](IndexStream& rows) { WriteFrameFile(out, layout.frame, table, rows); });
        input.Close();
        const Clock::time_point written = Clock::now();
        out.Flush();
        const Clock::time_point flushed = Clock::now();
        out.Close();
        MoveFileOver(temporary, output);
        const Clock::time_point replaced = Clock::now();

        convertSeconds += Seconds(start, written);
        flushSeconds += Seconds(written, flushed);
        replaceSeconds += Seconds(flushed, replaced);
        state.SetIterationTime(Seconds(start, replaced));
    }
    const double perIterationMs = 1000.0 / static_cast<double>(state.iterations());
    state.counters["read+index+write_ms"] = convertSeconds * perIterationMs;
    state.counters["flush_ms"] = flushSeconds * perIterationMs;
    state.counters["replace_ms"] = replaceSeconds * perIterationMs;
    state.counters["flush_share"] = flushSeconds / (convertSeconds + flushSeconds + replaceSeconds);
}

void RegisterAll() {
    const std::uint16_t sides[] = {64, 512, 4096};
    const std::uint32_t colourCounts[] = {2, 200, 300};
    for (std::uint16_t side : sides) {
        // A width of side - 1 makes every row end in 3 bytes of padding.
        for (std::uint16_t width : {side, static_cast<std::uint16_t>(side - 1)}) {
            for (std::uint32_t colours : colourCounts) {
                const BenchImage image{width, side, colours};
                benchmark::RegisterBenchmark(("Convert/" + image.Name()).c_str(), ConvertAgainstPlainRead, image)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
    const BenchImage largest{4096, 4096, 200};
    benchmark::RegisterBenchmark(("ConvertSteps/" + largest.Name()).c_str(), ConversionSteps, largest)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

}  // namespace vorlent::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    vorlent::bench::RegisterAll();
    benchmark::AddCustomContext("scratch_folder", vorlent::bench::Folder().Path());
    benchmark::AddCustomContext("file_system", vorlent::bench::Folder().FileSystem());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
