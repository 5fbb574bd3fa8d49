// The least a conversion can cost: what vorlent-convert does with its files,
// without computing anything, and with nothing the system does not need for
// it. It reads the whole source, writes BYTES bytes to a new file beside the
// output, pushes them to the disk once and renames that file over the output,
// in plain read(2) and write(2) calls of 128 KiB, not through the converter's
// file layer: whatever that layer costs shows in convert/floor instead of
// hiding in the floor.
//
//   vorlent-floor SOURCE OUTPUT BYTES
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The block size at which this program ran fastest (64 KiB to 1 MiB tried):
// a block that stays in the processor's cache is copied in and out faster,
// and costs fewer first touches of fresh pages.
constexpr std::size_t kBlock = 128 * 1024;

[[noreturn]] void Fail(const char* what, const std::string& path) {
    std::fprintf(stderr, "vorlent-floor: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
    std::exit(1);
}

void ReadWhole(const std::string& path, std::vector<std::uint8_t>& block) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail("cannot open", path);
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got == 0) break;
        if (got < 0 && errno != EINTR) Fail("cannot read", path);
    }
    ::close(fd);
}

void WriteAndReplace(const std::string& outputPath, std::uint64_t bytes, const std::vector<std::uint8_t>& block) {
    const std::string temporaryPath = outputPath + ".floor.tmp";
    const int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail("cannot create", temporaryPath);
    while (bytes > 0) {
        const std::size_t count = bytes < block.size() ? static_cast<std::size_t>(bytes) : block.size();
        const ssize_t put = ::write(fd, block.data(), count);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) Fail("cannot write", temporaryPath);
        bytes -= static_cast<std::size_t>(put);
    }
    if (::fsync(fd) != 0) Fail("cannot flush", temporaryPath);
    if (::close(fd) != 0) Fail("cannot close", temporaryPath);
    if (::rename(temporaryPath.c_str(), outputPath.c_str()) != 0) Fail("cannot rename", temporaryPath);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SOURCE OUTPUT BYTES\n", argv[0]);
        return 2;
    }
    // One block serves both directions. Not zeros, in case a file system
    // treats them specially; written once here, so its pages are in place
    // before the first read, as the converter's buffers are.
    std::vector<std::uint8_t> block(kBlock, 1);
    ReadWhole(argv[1], block);
    WriteAndReplace(argv[2], std::strtoull(argv[3], nullptr, 10), block);
    return 0;
}
