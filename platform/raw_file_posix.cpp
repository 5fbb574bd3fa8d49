// POSIX backend of the raw file. errno values are mapped onto the codes the
// Win32 backend raises for the same failure, so both report it alike.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/errno_codes.h"
#include "platform/exceptions.h"
#include "platform/file_system_posix.h"
#include "platform/raw_file.h"

namespace vorlent {

namespace {

// Reads errno as it stands, so no call that could change it may come between the failing call and
// this one.
[[noreturn]] void Raise(const std::string& path = std::string()) {
    throw EInOutError(CodeFromErrno(errno, path));
}

int Descriptor(std::intptr_t handle) {
    return static_cast<int>(handle);
}

}  // namespace

RawFile RawFile::OpenForReading(const std::string& path) {
    // A FIFO would block the open until a writer came, and opening a device
    // can set it in motion: look before opening anything.
    struct stat info;
    // A failed stat is not reported here: the open below meets the same path and raises its own
    // errno.
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        throw EInOutError(io_code::kAccessDenied, "not a regular file");
    }
    // Not blocking all the same, for a FIFO put in the file's place since.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) Raise(path);
    // Owned from here on, so that a throw below also closes the descriptor.
    RawFile file(fd);
    // Asked of the descriptor and not of the path, so the check and the stamp describe the file
    // really opened, whatever the name stands for by now.
    if (::fstat(fd, &info) != 0) Raise(path);
    if (!S_ISREG(info.st_mode)) throw EInOutError(io_code::kAccessDenied, "not a regular file");
    file.opened_ = StampOfStat(info);
    // Only the open had to be non-blocking; the other status flags are kept as they are.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) Raise(path);
    return file;
}

RawFile RawFile::CreateNew(const std::string& path) {
    // O_EXCL makes the test for an existing name and the creation one step, so two runs cannot
    // both create the same file.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) Raise(path);
    return RawFile(fd);
}

// The source is left closed, so just one object ever closes the descriptor.
RawFile::RawFile(RawFile&& other) noexcept
    : handle_(std::exchange(other.handle_, kClosed)), opened_(std::exchange(other.opened_, FileStamp())) {}

RawFile& RawFile::operator=(RawFile&& other) noexcept {
    if (this != &other) {
        if (IsOpen()) ::close(Descriptor(handle_));
        handle_ = std::exchange(other.handle_, kClosed);
        opened_ = std::exchange(other.opened_, FileStamp());
    }
    return *this;
}

FileStamp RawFile::Stamp() const {
    struct stat info;
    if (!IsOpen() || ::fstat(Descriptor(handle_), &info) != 0) return FileStamp();
    return StampOfStat(info);
}

RawFile::~RawFile() {
    if (IsOpen()) ::close(Descriptor(handle_));
}

// A read may return less than asked, hence the loop. With 6 bytes left and 10 asked, the first
// pass takes 6, the second gets 0 and raises; the buffer's first 6 bytes are overwritten by then.
void RawFile::ReadExact(void* buffer, std::size_t count) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        ssize_t got = ::read(Descriptor(handle_), bytes, count);
        if (got < 0) {
            if (errno == EINTR) continue;
            Raise();
        }
        if (got == 0) throw EInOutError(io_code::kReadBeyondEnd);
        bytes += got;
        count -= static_cast<std::size_t>(got);
    }
}

void RawFile::WriteExact(const void* buffer, std::size_t count) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    while (count > 0) {
        ssize_t put = ::write(Descriptor(handle_), bytes, count);
        if (put < 0) {
            // Interrupted before anything was written: the same bytes are tried again.
            if (errno == EINTR) continue;
            Raise();
        }
        if (put == 0) throw EInOutError(io_code::kShortWrite);
        bytes += put;
        count -= static_cast<std::size_t>(put);
    }
}

void RawFile::Seek(std::int64_t position) {
    if (position < 0) throw EInOutError(io_code::kNegativeSeek);
    if (::lseek(Descriptor(handle_), static_cast<off_t>(position), SEEK_SET) < 0) Raise();
}

std::uint64_t RawFile::Length() const {
    struct stat info;
    if (::fstat(Descriptor(handle_), &info) != 0) Raise();
    return static_cast<std::uint64_t>(info.st_size);
}

void RawFile::Flush() {
    if (::fsync(Descriptor(handle_)) != 0) Raise();
}

void RawFile::Close() {
    // Marked closed before the close, so that after a failure the destructor does not close the
    // number again, which may by then belong to another file.
    int fd = Descriptor(std::exchange(handle_, kClosed));
    if (::close(fd) != 0 && errno != EINTR) Raise();
}

}  // namespace vorlent
