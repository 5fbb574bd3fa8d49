// The least a conversion can cost: what vorlent-convert does with its files,
// without computing anything. It reads the whole source, writes BYTES bytes
// to a new file beside the output, pushes them to the disk and moves that
// file over the output, through the same file layer and in the same block
// sizes as the converter (256 KiB reads, 1 MiB writes), so the file system
// sees the same work.
//
//   vorlent-floor SOURCE OUTPUT BYTES
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/file_moves.h"
#include "platform/raw_file.h"

namespace {

constexpr std::size_t kReadBlock = 256 * 1024;
constexpr std::size_t kWriteBlock = 1024 * 1024;

void ReadWhole(const std::string& path) {
    std::uint64_t left = std::filesystem::file_size(path);
    vorlent::RawFile source = vorlent::RawFile::OpenForReading(path);
    std::vector<std::uint8_t> block(kReadBlock);
    while (left > 0) {
        const std::size_t count = left < block.size() ? static_cast<std::size_t>(left) : block.size();
        source.ReadExact(block.data(), count);
        left -= count;
    }
    source.Close();
}

void WriteAndReplace(const std::string& outputPath, std::uint64_t bytes) {
    const std::string temporaryPath = outputPath + ".floor.tmp";
    vorlent::RawFile output = vorlent::RawFile::CreateNew(temporaryPath);
    // Not zeros, in case a file system treats them specially.
    const std::vector<std::uint8_t> block(bytes < kWriteBlock ? static_cast<std::size_t>(bytes) : kWriteBlock, 1);
    while (bytes > 0) {
        const std::size_t count = bytes < block.size() ? static_cast<std::size_t>(bytes) : block.size();
        output.WriteExact(block.data(), count);
        bytes -= count;
    }
    output.Flush();
    output.Close();
    vorlent::MoveFileOver(temporaryPath, outputPath);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SOURCE OUTPUT BYTES\n", argv[0]);
        return 2;
    }
    try {
        ReadWhole(argv[1]);
        WriteAndReplace(argv[2], std::strtoull(argv[3], nullptr, 10));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vorlent-floor: %s\n", error.what());
        return 1;
    }
    return 0;
}
