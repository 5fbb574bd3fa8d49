// POSIX paths, folders, whole-file moves and file identity.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/errno_codes.h"
#include "platform/exceptions.h"
#include "platform/file_system.h"
#include "platform/file_system_posix.h"

namespace vorlent {

namespace {

// Reads errno as it stands, so call it directly after the failed call, before another library call
// can overwrite the value.
[[noreturn]] void Raise(const std::string& path) {
    throw EInOutError(CodeFromErrno(errno, path));
}

// Joins both parts into one integer that compares directly: 2 s and 5 ns give 2000000005. The
// seconds are widened before multiplying, so a 32-bit time_t cannot overflow here.
std::int64_t Nanoseconds(const struct timespec& time) {
    return std::int64_t(time.tv_sec) * 1000000000 + time.tv_nsec;
}

}  // namespace

// The inode change time also moves when a program sets the write time back, so such a rewrite
// still alters the stamp; a mere chmod does too.
FileStamp StampOfStat(const struct stat& info) {
    return FileStamp{static_cast<std::uint64_t>(info.st_size), Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim),
                     true};
}

FileIdentity IdentityOfStat(const struct stat& info) {
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino), true,
                        StampOfStat(info)};
}

bool IsPathDelimiter(char c) {
    return c == '/';
}

void CheckPathLength(const std::string& path) {
    // PATH_MAX counts the terminating null, so a path of exactly that many bytes is already too
    // long.
    if (path.size() >= PATH_MAX) throw EInOutError(io_code::kNameTooLong);
}

void CheckNotADeviceName(const std::string&) {}

bool DirectoryExists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CreateDirectoryQuietly(const std::string& path) {
    // False also when the folder already exists; the umask may narrow the mode.
    return ::mkdir(path.c_str(), 0755) == 0;
}

void MoveFileOver(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) Raise(to);
    // Make the new directory entry durable as well as the data.
    std::string folder = FolderOf(to);
    // A bare name has an empty folder part, which open would refuse, so "." stands in for it.
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

FileIdentity IdentityOf(const RawFile& file) {
    struct stat info;
    // Asks the descriptor, not the path, so the answer stays with the opened file even if its name
    // now leads to another.
    if (!file.IsOpen() || ::fstat(static_cast<int>(file.Handle()), &info) != 0) return FileIdentity();
    return IdentityOfStat(info);
}

FileIdentity IdentityOfPath(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return FileIdentity();
    return IdentityOfStat(info);
}

}  // namespace vorlent
