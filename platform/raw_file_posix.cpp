// POSIX backend of the file layer. errno values are mapped onto the codes the
// Win32 backend raises for the same failure, so both report it alike.
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/exceptions.h"
#include "platform/raw_file.h"

namespace vorlent {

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
        // The Windows codes of the same meaning.
        case ENOMEM: return 8;  // ERROR_NOT_ENOUGH_MEMORY
        case EBADF: return 6;   // ERROR_INVALID_HANDLE
        case ETXTBSY: return io_code::kSharingViolation;
        case EOPNOTSUPP: return 50;  // ERROR_NOT_SUPPORTED
        case ENXIO:
        case ENODEV: return 55;         // ERROR_DEV_NOT_EXIST
        case EEXIST: return 80;         // ERROR_FILE_EXISTS
        case EINVAL: return 87;         // ERROR_INVALID_PARAMETER
        case ESPIPE: return 132;        // ERROR_SEEK_ON_DEVICE
        case ENOTEMPTY: return 145;     // ERROR_DIR_NOT_EMPTY
        case EBUSY: return 170;         // ERROR_BUSY
        case ENAMETOOLONG: return 206;  // ERROR_FILENAME_EXCED_RANGE
        case EFBIG: return 223;         // ERROR_FILE_TOO_LARGE
        case EIO: return 1117;          // ERROR_IO_DEVICE
        case EMLINK: return 1142;       // ERROR_TOO_MANY_LINKS
        case ELOOP: return 1921;        // ERROR_CANT_RESOLVE_FILENAME
        case EXDEV: return 17;          // ERROR_NOT_SAME_DEVICE
        default: return kUnmappedErrnoBit | error;
    }
}

namespace {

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
    // A FIFO would block the open until a writer came, and opening a device
    // can set it in motion: look before opening anything.
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) throw EInOutError(io_code::kAccessDenied);
    // Not blocking all the same, for a FIFO put in the file's place since.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) Raise(path);
    RawFile file(fd);
    if (::fstat(fd, &info) != 0) Raise(path);
    if (!S_ISREG(info.st_mode)) throw EInOutError(io_code::kAccessDenied);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) Raise(path);
    return file;
}

RawFile RawFile::CreateNew(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) Raise(path);
    return RawFile(fd);
}

int RawFile::FileExistsCode() {
    return CodeFromErrno(EEXIST);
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

bool CreateDirectoryQuietly(const std::string& path) {
    return ::mkdir(path.c_str(), 0755) == 0;
}

void RemoveEmptyDirectoryQuietly(const std::string& path) {
    (void)::rmdir(path.c_str());
}

void CheckPathLength(const std::string& path) {
    if (path.size() >= PATH_MAX) throw EInOutError(CodeFromErrno(ENAMETOOLONG));
}

bool IsPathDelimiter(char c) {
    return c == '/';
}

// ------------------------------------------------------------ replacement

namespace {

// The one temporary file that has a name, for the interrupt handler. It is
// set and cleared only while the interrupts are held back, so the handler
// never sees half a name.
volatile sig_atomic_t pendingFolder = -1;
char pendingName[64];

const int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

// Holds the interrupts back for as long as it lives, so that a name is
// either not yet made or made and known to the handler.
class InterruptsHeld {
public:
    InterruptsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : kInterrupts) sigaddset(&held, signal);
        pthread_sigmask(SIG_BLOCK, &held, &before_);
    }
    ~InterruptsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    sigset_t before_;
};

void NoteNamedTemporary(int folder, const std::string& name) {
    std::memcpy(pendingName, name.c_str(), name.size() + 1);
    pendingFolder = folder;
}

void ForgetNamedTemporary() {
    pendingFolder = -1;
}

void OnInterrupt(int signal) {
    const int saved = errno;
    if (pendingFolder >= 0) (void)::unlinkat(pendingFolder, pendingName, 0);
    // End as the signal would have ended the process, so whoever started it
    // sees why.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    errno = saved;
}

// Short, so that the name of any target that fits also leaves room for it,
// and never the same twice in a process; the start differs between
// processes, so runs seldom meet, and a name that is taken only moves on to
// the next: no number of leftover files can use them all up.
std::string TemporaryName(std::uint64_t n) {
    char name[32];
    std::snprintf(name, sizeof name, ".vorlent-%016llx.tmp", static_cast<unsigned long long>(n));
    return name;
}

std::uint64_t FirstTemporaryNumber() {
    static std::uint64_t next =
        std::uint64_t(::getpid()) << 40 ^ std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    return next += 0x10000;
}

// Gives a file a fresh temporary name in `folder`: `claim` tries one name
// and fails with EEXIST when it is taken, which only moves on to the next.
// The interrupt handler knows the name from the moment it exists.
template <typename Claim>
std::string ClaimTemporaryName(int folder, const std::string& target, Claim claim) {
    for (std::uint64_t n = FirstTemporaryNumber();; ++n) {
        const std::string name = TemporaryName(n);
        const InterruptsHeld held;
        if (claim(name)) {
            NoteNamedTemporary(folder, name);
            return name;
        }
        if (errno != EEXIST) Raise(target);
    }
}

std::string BaseName(const std::string& path) {
    return path.substr(FolderOf(path).size());
}

// Refuses an existing target that is anything but a regular file, or a
// link to one, without opening it.
void CheckTarget(int folder, const std::string& target) {
    // A path that ends in a delimiter names a folder.
    if (BaseName(target).empty()) throw EInOutError(io_code::kAccessDenied);
    struct stat info;
    if (::fstatat(folder, BaseName(target).c_str(), &info, 0) != 0) {
        if (errno == ENOENT) return;
        Raise(target);
    }
    if (!S_ISREG(info.st_mode)) throw EInOutError(io_code::kAccessDenied);
    // A file this process may not write is not to be replaced either.
    if (::faccessat(folder, BaseName(target).c_str(), W_OK, AT_EACCESS) != 0) Raise(target);
}

}  // namespace

ReplacementFile::ReplacementFile(const std::string& target, TemporaryKind kind) : target_(target) {
    CheckPathLength(target);
    // An existing target has its folders, so none is made before it is
    // checked.
    const std::string folder = FolderOf(target);
    madeFolders_ = ForceDirectories(folder);
    try {
        const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) Raise(target);
        folder_ = fd;
        CheckTarget(fd, target);
        CreateTemporary(kind);
    } catch (...) {
        Discard();
        throw;
    }
}

void ReplacementFile::CreateTemporary(TemporaryKind kind) {
    const int folder = Descriptor(folder_);
#ifdef O_TMPFILE
    if (kind == TemporaryKind::LeastLeftBehind) {
        const int fd = ::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
        if (fd >= 0) {
            file_ = RawFile(fd);
            return;
        }
        // Not every file system has unnamed files: a named one will do.
    }
#else
    (void)kind;
#endif
    int fd = -1;
    temporaryName_ = ClaimTemporaryName(folder, target_, [&](const std::string& name) {
        fd = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        return fd >= 0;
    });
    file_ = RawFile(fd);
}

void ReplacementFile::Commit() {
    const int folder = Descriptor(folder_);
    const int fd = Descriptor(file_.handle_);
    const std::string base = BaseName(target_);
    file_.Flush();

    // The target may have changed since it was checked.
    struct stat old;
    if (::fstatat(folder, base.c_str(), &old, 0) == 0) {
        if (!S_ISREG(old.st_mode)) throw EInOutError(io_code::kAccessDenied);
        mode_t mode = old.st_mode & 07777;
        // Only root may give a file away; the group of the old file is kept
        // where this user belongs to it. A file whose owner could not be kept
        // loses the bits that run it as that owner.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
            mode &= ~mode_t(S_ISUID | S_ISGID);
        }
        if (::fchmod(fd, mode) != 0) Raise(target_);
    } else if (errno != ENOENT) {
        Raise(target_);
    }

    if (temporaryName_.empty()) {
        // An unnamed file is given a name only now, the moment before the
        // replace, so a run killed while writing leaves nothing.
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        temporaryName_ = ClaimTemporaryName(folder, target_, [&](const std::string& name) {
            return ::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0 ||
                   (errno != EEXIST && ::linkat(AT_FDCWD, self, folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0);
        });
    }
    file_.Close();
    if (::renameat(folder, temporaryName_.c_str(), folder, base.c_str()) != 0) Raise(target_);
    {
        const InterruptsHeld held;
        ForgetNamedTemporary();
        temporaryName_.clear();
    }
    committed_ = true;
    // Make the new folder entry durable as well as the data.
    (void)::fsync(folder);
    Discard();
}

void ReplacementFile::Discard() noexcept {
    if (file_.IsOpen()) ::close(Descriptor(std::exchange(file_.handle_, RawFile::kClosed)));
    if (folder_ != RawFile::kClosed) {
        const int folder = Descriptor(folder_);
        if (!temporaryName_.empty()) {
            const InterruptsHeld held;
            (void)::unlinkat(folder, temporaryName_.c_str(), 0);
            ForgetNamedTemporary();
            temporaryName_.clear();
        }
        ::close(folder);
        folder_ = RawFile::kClosed;
    }
    if (!committed_) RemoveMadeDirectories(target_, madeFolders_);
    madeFolders_.clear();
}

ReplacementFile::~ReplacementFile() {
    Discard();
}

void RemoveTemporaryFileOnInterrupt() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (int signal : kInterrupts) sigaddset(&action.sa_mask, signal);
    for (int signal : kInterrupts) {
        struct sigaction before;
        // An interrupt the caller chose to ignore (nohup) stays ignored.
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
    // Past the file-size limit a write then fails with EFBIG.
    ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace vorlent
