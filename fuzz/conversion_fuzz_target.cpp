// Runs one whole conversion on arbitrary bytes: they are written to a source
// file, converted through the real file layer into a folder that does not
// exist yet, and the result is checked against what a conversion promises.
// Any other outcome (a crash, an exception that is not one of ours, a
// changed source, a left-over temporary file, an output of the wrong size)
// aborts, which the fuzzer and the corpus replay both report.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "conversion/bitmap_reader.h"
#include "conversion/conversion_run.h"
#include "platform/exceptions.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void Broken(const char* what) {
    std::fprintf(stderr, "conversion broke its promise: %s\n", what);
    std::abort();
}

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

// The size a converted file must have: the fixed part plus one byte per
// pixel, taken from the header the reader accepted.
std::uintmax_t ExpectedOutputSize(const std::uint8_t* data, std::size_t size) {
    if (size < vorlent::kBitmapHeaderSize) Broken("a source shorter than its header converted");
    std::uint8_t header[vorlent::kBitmapHeaderSize];
    std::copy(data, data + vorlent::kBitmapHeaderSize, header);
    const vorlent::BitmapLayout layout = vorlent::ParseBitmapHeader(header);
    return vorlent::kFrameDataOffset + std::uintmax_t{layout.frame.width} * layout.frame.height;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const WorkFolder work;
    const fs::path source = work.Path() / "source.bmp";
    const fs::path outputFolder = work.Path() / "out";
    const fs::path output = outputFolder / "Out.BAM";
    WriteAll(source, data, size);

    bool converted = false;
    try {
        vorlent::ConvertBitmapFile(source.u8string(), output.u8string());
        converted = true;
    } catch (const vorlent::Exception& error) {
        if (error.Message().empty()) Broken("a failure without a message");
    }

    if (ReadAll(source) != Bytes(data, data + size)) Broken("the source was changed");
    std::vector<fs::path> left;
    if (fs::exists(outputFolder)) {
        for (const auto& entry : fs::directory_iterator(outputFolder)) left.push_back(entry.path());
    }
    if (converted) {
        if (left.size() != 1 || left[0] != output) Broken("a conversion left other files than its output");
        if (fs::file_size(output) != ExpectedOutputSize(data, size)) Broken("the output has the wrong size");
    } else if (!left.empty()) {
        Broken("a failed conversion left a file behind");
    }

    // Every run starts from the same empty folder.
    fs::remove_all(outputFolder);
    fs::remove(source);
    return 0;
}
