// Runs one whole conversion on arbitrary bytes: they are written to a source
// file, converted through the real file layer into a folder that does not
// exist yet, and the result is checked against what a conversion promises.
// Any other outcome (a crash, an exception that is not one of ours, a
// changed source, a left-over temporary file, an output of the wrong size)
// aborts, which the fuzzer and the corpus replay both report. Slower than
// the targets that read in memory, since every input costs files and a
// flush, but only this one covers the file layer and the replaced output.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "conversion/conversion_run.h"
#include "conversion/frame_file.h"
#include "fuzz/bitmap_expectation.h"
#include "platform/exceptions.h"

namespace {

namespace fs = std::filesystem;
using namespace vorlent::fuzz;
using Bytes = std::vector<std::uint8_t>;

// One folder per process, removed when the process ends normally.
class WorkFolder {
public:
    WorkFolder() {
        std::random_device random;
        for (;;) {
            path_ = fs::temp_directory_path() / ("vorlent-fuzz-" + std::to_string(random()));
            if (fs::create_directory(path_)) return;
        }
    }
    ~WorkFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) Broken("the harness could not write the source");
}

// The sprite file's fixed head, its frame size, and frame bytes that are
// never 0.
void CheckOutput(const fs::path& output, const Expectation& expected) {
    const Bytes written = ReadAll(output);
    if (written.size() != vorlent::kFrameDataOffset + expected.width * expected.height) {
        Broken("the output has the wrong size");
    }
    if (!std::equal(written.begin(), written.begin() + 8, "BAM V1  ")) Broken("the output lacks its signature");
    if ((written[24] | written[25] << 8) != static_cast<int>(expected.width) ||
        (written[26] | written[27] << 8) != static_cast<int>(expected.height)) {
        Broken("the frame entry has the wrong size");
    }
    if (std::find(written.begin() + vorlent::kFrameDataOffset, written.end(), 0) != written.end()) {
        Broken("a frame byte is 0");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const WorkFolder work;
    const fs::path source = work.Path() / "source.bmp";
    const fs::path outputFolder = work.Path() / "out";
    const fs::path output = outputFolder / "Out.BAM";
    WriteAll(source, data, size);

    const Expectation expected = Expect(data, size);
    bool converted = false;
    try {
        vorlent::ConvertBitmapFile(source.u8string(), output.u8string());
        converted = true;
    } catch (const vorlent::EOutOfMemory&) {
        CheckOutOfMemory(expected);
    } catch (const vorlent::EInOutError& error) {
        CheckFileError(expected, error);
    } catch (const vorlent::Exception& error) {
        CheckRefusal(expected, error);
    }
    if (converted && expected.outcome != Outcome::kConverts) Broken("a bitmap that must fail converted");

    if (ReadAll(source) != Bytes(data, data + size)) Broken("the source was changed");
    std::vector<fs::path> left;
    if (fs::exists(outputFolder)) {
        for (const auto& entry : fs::directory_iterator(outputFolder)) left.push_back(entry.path());
    }
    if (converted) {
        if (left.size() != 1 || left[0] != output) Broken("a conversion left other files than its output");
        CheckOutput(output, expected);
    } else if (!left.empty()) {
        Broken("a failed conversion left a file behind");
    }

    // Every run starts from the same empty folder.
    fs::remove_all(outputFolder);
    fs::remove(source);
    return 0;
}
