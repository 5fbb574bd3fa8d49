// POSIX backend of the file layer. errno values are mapped onto the codes the
// Win32 backend raises where one fits, so both report a failure alike.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/exceptions.h"
#include "platform/raw_file.h"

namespace vorlent {

namespace {

int CodeFromErrno(int error, const std::string& path) {
    switch (error) {
        case ENOENT: {
            // Win32 tells a missing folder (3) from a missing file (2).
            std::string folder = FolderOf(path);
            if (!folder.empty() && !DirectoryExists(folder)) return io_code::kPathNotFound;
            return io_code::kFileNotFound;
        }
        case ENOTDIR: return io_code::kPathNotFound;
        case EMFILE:
        case ENFILE: return io_code::kTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR: return io_code::kAccessDenied;
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return io_code::kDiskFull;
        default: return error;
    }
}

[[noreturn]] void Raise(const std::string& path = std::string()) {
    throw EInOutError(CodeFromErrno(errno, path));
}

int Descriptor(std::intptr_t handle) {
    return static_cast<int>(handle);
}

// Writes of at least this many bytes start their way to the disk at once.
constexpr std::size_t kWriteBackStart = 1024 * 1024;

// Has the system start writing the `count` bytes just written, without
// waiting, so the disk works while the rest of the file is produced and the
// flush before the replace finds little left to do. Only a head start: a
// failure here is ignored, because the flush reports any write the disk
// refused.
void StartWriteBack(int fd, std::size_t count) {
#ifdef SYNC_FILE_RANGE_WRITE
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    const auto length = static_cast<off_t>(count);
    if (end >= length) (void)::sync_file_range(fd, end - length, length, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
    (void)count;
#endif
}

}  // namespace

RawFile RawFile::OpenForReading(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Raise(path);
    struct stat info;
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        throw EInOutError(CodeFromErrno(error, path));
    }
    return RawFile(fd);
}

RawFile RawFile::CreateNew(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) Raise(path);
    return RawFile(fd);
}

int RawFile::FileExistsCode() {
    return EEXIST;
}

RawFile::RawFile(RawFile&& other) noexcept : handle_(std::exchange(other.handle_, kClosed)) {}

RawFile& RawFile::operator=(RawFile&& other) noexcept {
    if (this != &other) {
        if (IsOpen()) ::close(Descriptor(handle_));
        handle_ = std::exchange(other.handle_, kClosed);
    }
    return *this;
}

RawFile::~RawFile() {
    if (IsOpen()) ::close(Descriptor(handle_));
}

bool RawFile::IsOpen() const {
    return handle_ != kClosed;
}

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
    const std::size_t total = count;
    while (count > 0) {
        ssize_t put = ::write(Descriptor(handle_), bytes, count);
        if (put < 0) {
            if (errno == EINTR) continue;
            Raise();
        }
        if (put == 0) throw EInOutError(io_code::kShortWrite);
        bytes += put;
        count -= static_cast<std::size_t>(put);
    }
    if (total >= kWriteBackStart) StartWriteBack(Descriptor(handle_), total);
}

void RawFile::Seek(std::int64_t position) {
    if (position < 0) throw EInOutError(io_code::kNegativeSeek);
    if (::lseek(Descriptor(handle_), static_cast<off_t>(position), SEEK_SET) < 0) Raise();
}

void RawFile::Flush() {
    if (::fsync(Descriptor(handle_)) != 0) Raise();
}

void RawFile::Close() {
    int fd = Descriptor(std::exchange(handle_, kClosed));
    if (::close(fd) != 0 && errno != EINTR) Raise();
}

void CheckReplaceable(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    int code = CodeFromErrno(errno, path);
    if (code != io_code::kFileNotFound) throw EInOutError(code);
}

void MoveFileOver(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) Raise(to);
    // Make the new directory entry durable as well as the data.
    std::string folder = FolderOf(to);
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void RemoveFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0) Raise(path);
}

bool DirectoryExists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsSameFile(const std::string& a, const std::string& b) {
    struct stat first, second;
    if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void CreateDirectoryQuietly(const std::string& path) {
    (void)::mkdir(path.c_str(), 0755);
}

bool IsPathDelimiter(char c) {
    return c == '/';
}

}  // namespace vorlent
