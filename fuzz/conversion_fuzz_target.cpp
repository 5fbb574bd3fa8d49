// Runs one whole conversion on arbitrary bytes: they are written to a source
// file, converted through the real file layer into a folder that does not
// exist yet, and the result is checked against what a conversion promises.
// Any other outcome (a crash, an exception that is not one of ours, a
// changed source, a left-over temporary file, an output of the wrong size)
// aborts, which the fuzzer and the corpus replay both report.
#include <algorithm>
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

// What the rules make of these bytes, worked out without the reader: a
// header the reader accepts, then the pixel offset and the length of the
// file decide. The file must hold every row, padding included, except the
// padding of the last row.
enum class Outcome { kRefusedHeader, kNegativeOffset, kShortFile, kConverts };

struct Expectation {
    Outcome outcome = Outcome::kRefusedHeader;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};

std::uint64_t Get32(const std::uint8_t* at) {
    return std::uint64_t{at[0]} | std::uint64_t{at[1]} << 8 | std::uint64_t{at[2]} << 16 | std::uint64_t{at[3]} << 24;
}

Expectation Expect(const std::uint8_t* data, std::size_t size) {
    Expectation expected;
    if (size < vorlent::kBitmapHeaderSize) {
        expected.outcome = Outcome::kShortFile;
        return expected;
    }
    std::uint8_t header[vorlent::kBitmapHeaderSize];
    std::copy(data, data + vorlent::kBitmapHeaderSize, header);
    try {
        vorlent::ParseBitmapHeader(header);
    } catch (const vorlent::Exception&) {
        return expected;
    }
    const std::uint64_t offset = Get32(data + 10);
    const std::uint64_t rawHeight = Get32(data + 22);
    expected.width = Get32(data + 18);
    expected.height = rawHeight >= 0x80000000u ? 0x100000000u - rawHeight : rawHeight;
    const std::uint64_t rowBytes = expected.width * 3;
    const std::uint64_t stride = (rowBytes + 3) / 4 * 4;
    if (offset >= 0x80000000u) {
        expected.outcome = Outcome::kNegativeOffset;
    } else if (size < offset + (expected.height - 1) * stride + rowBytes) {
        expected.outcome = Outcome::kShortFile;
    } else {
        expected.outcome = Outcome::kConverts;
    }
    return expected;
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
        // Any image the header accepts may be too large for the memory.
        if (expected.outcome == Outcome::kRefusedHeader) Broken("a refused header ran out of memory");
    } catch (const vorlent::EInOutError& error) {
        if (expected.outcome == Outcome::kNegativeOffset && error.Code() != vorlent::io_code::kNegativeSeek) {
            Broken("a negative pixel offset did not fail as a negative position");
        }
        if (expected.outcome == Outcome::kShortFile && error.Code() != vorlent::io_code::kReadBeyondEnd) {
            Broken("a short file did not fail as a read beyond the end");
        }
        if (expected.outcome != Outcome::kNegativeOffset && expected.outcome != Outcome::kShortFile) {
            Broken("an unexpected file error");
        }
    } catch (const vorlent::Exception& error) {
        if (expected.outcome != Outcome::kRefusedHeader) Broken("a good header was refused");
        if (error.Message().empty()) Broken("a failure without a message");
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
