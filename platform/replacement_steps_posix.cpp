// The POSIX steps of a replacement: everything happens relative to the
// target's folder, held open, so the name checked is the name replaced.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <utility>

#include "platform/errno_codes.h"
#include "platform/exceptions.h"
#include "platform/file_system_posix.h"
#include "platform/replacement_steps.h"

namespace vorlent {

namespace replacement_steps {

class Folder {
public:
    int descriptor = -1;
    std::string path;  // as given, with its last delimiter; "" for the current folder
};

void FolderCloser::operator()(Folder* folder) const noexcept {
    if (folder->descriptor >= 0) ::close(folder->descriptor);
    delete folder;
}

namespace {

[[noreturn]] void Raise(const Folder& folder, const std::string& name) {
    throw EInOutError(CodeFromErrno(errno, folder.path + name));
}

int Descriptor(std::intptr_t handle) {
    return static_cast<int>(handle);
}

// What the interrupt handler must remove for one converting thread: a named
// file, and a folder of new files. Set and cleared only while that thread
// holds the interrupts back, so the handler never sees half a name.
struct PendingNotes {
    volatile sig_atomic_t folder = -1;
    volatile sig_atomic_t descriptor = -1;
    char name[NAME_MAX + 1];
    volatile sig_atomic_t parent = -1;
    char folderName[NAME_MAX + 1];
};
PendingNotes pending[kPendingSlots];
thread_local int slotOfThread = 0;

// Holds of all threads under way, and whether the handler has begun. A
// thread that would begin a hold once the handler has begun waits for the
// end instead; the handler waits for the holds under way to end (each is a
// few system calls), but never for long, since an interrupt must end the
// process.
std::atomic<int> holdsUnderWay{0};
std::atomic<bool> interrupted{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the interrupt handler may use only atomics free of locks");

const int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

// Removes the files of the folder `name` in `parent`, then the folder; true
// once the folder is gone. Only calls that are safe in a signal handler: it
// runs in the interrupt handler too.
bool RemoveFolderWithFiles(int parent, const char* name) noexcept {
    const int dir = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir >= 0) {
        alignas(8) char entries[4096];
        for (;;) {
            const ssize_t got = ::getdents64(dir, entries, sizeof entries);
            if (got <= 0) break;
            for (ssize_t at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(entries + at);
                const bool dots = entry->d_name[0] == '.' &&
                                  (entry->d_name[1] == '\0' || (entry->d_name[1] == '.' && entry->d_name[2] == '\0'));
                if (!dots) (void)::unlinkat(dir, entry->d_name, 0);
                at += entry->d_reclen;
            }
        }
        ::close(dir);
    }
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}

// Waits up to about two seconds for other threads' holds to end.
void WaitForHoldsToEnd() noexcept {
    for (int waited = 0; holdsUnderWay.load() > 0 && waited < 2000; ++waited) {
        const struct timespec millisecond = {0, 1000000};
        ::nanosleep(&millisecond, nullptr);
    }
}

void OnInterrupt(int signal) {
    const int saved = errno;
    interrupted.store(true);
    WaitForHoldsToEnd();
    for (const PendingNotes& notes : pending) {
        if (notes.folder >= 0) {
            if (notes.descriptor >= 0) (void)::close(notes.descriptor);
            (void)::unlinkat(notes.folder, notes.name, 0);
        }
    }
    // A file another thread is still writing stays open until its write
    // ends, and a FUSE file system keeps it in its folder meanwhile under a
    // hidden name: such a folder is tried again for a while.
    for (int tries = 0; tries < 200; ++tries) {
        bool left = false;
        for (const PendingNotes& notes : pending) {
            if (notes.parent >= 0 && !RemoveFolderWithFiles(notes.parent, notes.folderName)) left = true;
        }
        if (!left) break;
        const struct timespec wait = {0, 5000000};
        ::nanosleep(&wait, nullptr);
    }
    // End as the signal would have ended the process, so whoever started it
    // sees why.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    errno = saved;
}

// Held interrupts nest; the mask before the outermost hold comes back when
// it ends.
thread_local int heldDepth = 0;
thread_local sigset_t maskBeforeHold;

}  // namespace

OpenedFolder OpenFolder(const std::string& path) {
    OpenedFolder folder(new Folder);
    folder->path = path;
    folder->descriptor = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder->descriptor < 0) Raise(*folder, std::string());
    return folder;
}

FileIdentity LookAtTarget(const Folder& folder, const std::string& name) {
    struct stat info;
    // Followed through links: a link to the source is the source.
    if (::fstatat(folder.descriptor, name.c_str(), &info, 0) != 0) {
        if (errno == ENOENT) return FileIdentity();
        Raise(folder, name);
    }
    if (!S_ISREG(info.st_mode)) throw EInOutError(io_code::kAccessDenied, "the output is not a regular file");
    return IdentityOfStat(info);
}

std::size_t ReadStart(const Folder& folder, const std::string& name, void* buffer, std::size_t count) {
    // Not blocking: what stands there now may no longer be the regular file
    // that was looked at.
    const int fd = ::openat(folder.descriptor, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) Raise(folder, name);
    std::size_t got = 0;
    while (got < count) {
        const ssize_t now = ::read(fd, static_cast<char*>(buffer) + got, count - got);
        if (now < 0 && errno == EINTR) continue;
        if (now <= 0) break;
        got += static_cast<std::size_t>(now);
    }
    ::close(fd);
    return got;
}

// A file this process may not write (read-only, or another user's) is not
// to be replaced either.
void CheckMayReplace(const Folder& folder, const std::string& name) {
    if (::faccessat(folder.descriptor, name.c_str(), W_OK, AT_EACCESS) != 0) Raise(folder, name);
}

RawFile TryCreate(const Folder& folder, const std::string& name) {
    const int fd = ::openat(folder.descriptor, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST) return RawFile();
        // The folder is open, so it is there: a file system that answers
        // "no such file" to a new name (/proc, /sys) takes no new files.
        if (errno == ENOENT) throw EInOutError(io_code::kAccessDenied, "the folder takes no new files");
        Raise(folder, name);
    }
    return RawFile(fd);
}

#ifdef O_TMPFILE
namespace {

RawFile CreateUnnamed(const Folder& folder) {
    const int fd = ::openat(folder.descriptor, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
    // Not every file system has unnamed files: a named one will do.
    return fd >= 0 ? RawFile(fd) : RawFile();
}

bool TryLinkUnnamed(RawFile& file, const Folder& folder, const std::string& name) {
    const int fd = Descriptor(file.Handle());
    const int dir = folder.descriptor;
    if (::linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno != EEXIST) {
        // Linking by descriptor needs a privilege; the descriptor's entry
        // under /proc does not.
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        if (::linkat(AT_FDCWD, self, dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    }
    if (errno == EEXIST) return false;
    Raise(folder, name);
}

const UnnamedFileSteps kUnnamedFileSteps = {CreateUnnamed, TryLinkUnnamed};

}  // namespace
#endif

const UnnamedFileSteps* UnnamedFiles() {
#ifdef O_TMPFILE
    return &kUnnamedFileSteps;
#else
    return nullptr;
#endif
}

// A named file is removed by the interrupt handler instead.
const DeletionMarkSteps* DeletionMarks() {
    return nullptr;
}

void TakeOverModeOf(RawFile& file, const Folder& folder, const std::string& name) {
    struct stat old;
    if (::fstatat(folder.descriptor, name.c_str(), &old, 0) != 0) Raise(folder, name);
    const int fd = Descriptor(file.Handle());
    mode_t mode = old.st_mode & 07777;
    // Only root may give a file away; the group of the old file is kept
    // where this user belongs to it. A file whose owner could not be kept
    // loses the bits that run it as that owner.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        mode &= ~mode_t(S_ISUID | S_ISGID);
    }
    if (::fchmod(fd, mode) != 0) Raise(folder, name);
}

namespace {

// Some file systems take no flags with a rename (NFS, and FUSE ones such as
// bindfs and sshfs answer EINVAL), some no second link (vfat and exFAT
// answer EPERM): each answer that means "not here" moves on to the next way.
bool NotHere(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EPERM;
}

// The move that never replaces: moved, refused because `to` exists, or
// not a move this file system makes.
enum class NoReplaceMove { kMoved, kExists, kNotHere };

NoReplaceMove TryRenameNoReplace(const Folder& folder, const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
    const int dir = folder.descriptor;
    if (::renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0) return NoReplaceMove::kMoved;
    if (errno == EEXIST) return NoReplaceMove::kExists;
    if (!NotHere(errno)) Raise(folder, to);
#else
    (void)folder, (void)from, (void)to;
#endif
    return NoReplaceMove::kNotHere;
}

}  // namespace

bool TryMoveNew(const Folder& folder, const std::string& from, const std::string& to) {
    const int dir = folder.descriptor;
    const NoReplaceMove renamed = TryRenameNoReplace(folder, from, to);
    if (renamed != NoReplaceMove::kNotHere) return renamed == NoReplaceMove::kMoved;
    // A link never replaces a file either; the temporary name goes after.
    if (::linkat(dir, from.c_str(), dir, to.c_str(), 0) == 0) {
        (void)::unlinkat(dir, from.c_str(), 0);
        return true;
    }
    if (errno == EEXIST) return false;
    if (!NotHere(errno)) Raise(folder, to);
    // Neither: a file system of this kind (a FUSE one with neither) leaves
    // the moment between this look and the rename, in which a file that
    // appears is replaced by this complete one.
    struct stat info;
    if (::fstatat(dir, to.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return false;
    if (errno != ENOENT) Raise(folder, to);
    if (::renameat(dir, from.c_str(), dir, to.c_str()) != 0) Raise(folder, to);
    return true;
}

void Replace(const Folder& folder, const std::string& from, const std::string& to) {
    const int dir = folder.descriptor;
    if (::renameat(dir, from.c_str(), dir, to.c_str()) != 0) Raise(folder, to);
}

void RemoveQuietly(const Folder& folder, const std::string& name) noexcept {
    (void)::unlinkat(folder.descriptor, name.c_str(), 0);
}

bool NameTaken(const Folder& folder, const std::string& name) {
    struct stat info;
    if (::fstatat(folder.descriptor, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return true;
    if (errno == ENOENT) return false;
    Raise(folder, name);
}

bool TryCreateFolder(const Folder& folder, const std::string& name) {
    if (::mkdirat(folder.descriptor, name.c_str(), 0755) == 0) return true;
    if (errno == EEXIST) return false;
    if (errno == ENOENT) throw EInOutError(io_code::kAccessDenied, "the folder takes no new files");
    Raise(folder, name);
}

bool TryMoveFolderNew(const Folder& folder, const std::string& from, const std::string& to) {
    const int dir = folder.descriptor;
    const NoReplaceMove renamed = TryRenameNoReplace(folder, from, to);
    if (renamed != NoReplaceMove::kNotHere) return renamed == NoReplaceMove::kMoved;
    // A plain rename would put the folder in the place of an empty one:
    // looked at first, which leaves a moment on file systems of this kind.
    struct stat info;
    if (::fstatat(dir, to.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) return false;
    if (errno != ENOENT) Raise(folder, to);
    if (::renameat(dir, from.c_str(), dir, to.c_str()) != 0) {
        if (errno == EEXIST || errno == ENOTEMPTY || errno == ENOTDIR) return false;
        Raise(folder, to);
    }
    return true;
}

void RemoveFolderQuietly(const Folder& folder, const std::string& name) noexcept {
    (void)RemoveFolderWithFiles(folder.descriptor, name.c_str());
}

void NotePendingFolder(const Folder& folder, const std::string& name) {
    PendingNotes& notes = pending[slotOfThread];
    if (name.size() >= sizeof notes.folderName) return;
    std::memcpy(notes.folderName, name.c_str(), name.size() + 1);
    notes.parent = folder.descriptor;
}

void ForgetPendingFolder() {
    pending[slotOfThread].parent = -1;
}

bool FlushesWhileWriting() {
    return true;
}

// A rename is durable only once its folder is flushed.
void SyncFolder(const Folder& folder) noexcept {
    (void)::fsync(folder.descriptor);
}

namespace {

// The folders noted to be flushed, each by its own descriptor, by identity.
// Past kMostNotedFolders they are flushed at once, so a batch of a great
// many folders holds a bounded number of descriptors.
constexpr std::size_t kMostNotedFolders = 128;
std::mutex notedFoldersLock;
std::map<std::pair<dev_t, ino_t>, int> notedFolders;

void SyncNotedFoldersHeld() noexcept {
    for (const auto& [identity, descriptor] : notedFolders) {
        (void)::fsync(descriptor);
        ::close(descriptor);
    }
    notedFolders.clear();
}

}  // namespace

void NoteFolderToSync(const Folder& folder) {
    struct stat info;
    if (::fstat(folder.descriptor, &info) != 0) return SyncFolder(folder);
    const std::lock_guard<std::mutex> held(notedFoldersLock);
    if (notedFolders.count({info.st_dev, info.st_ino})) return;
    if (notedFolders.size() == kMostNotedFolders) SyncNotedFoldersHeld();
    const int kept = ::fcntl(folder.descriptor, F_DUPFD_CLOEXEC, 0);
    if (kept < 0) return SyncFolder(folder);
    notedFolders.emplace(std::make_pair(info.st_dev, info.st_ino), kept);
}

void SyncNotedFolders() noexcept {
    const std::lock_guard<std::mutex> held(notedFoldersLock);
    SyncNotedFoldersHeld();
}

std::string TemporaryName(std::uint64_t n) {
    char name[32];
    std::snprintf(name, sizeof name, ".vorlent-%016llx.tmp", static_cast<unsigned long long>(n));
    return name;
}

std::uint64_t FirstTemporaryNumber() {
    static std::atomic<std::uint64_t> next{std::uint64_t(::getpid()) << 40 ^
                                           std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count())};
    return next += 0x10000;
}

InterruptsHeld::InterruptsHeld() {
    if (heldDepth++ > 0) return;
    sigset_t held;
    sigemptyset(&held);
    for (int signal : kInterrupts) sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &maskBeforeHold);
    holdsUnderWay.fetch_add(1);
    if (interrupted.load()) {
        // The handler has begun on another thread and ends the process.
        holdsUnderWay.fetch_sub(1);
        for (;;) ::pause();
    }
}

InterruptsHeld::~InterruptsHeld() {
    if (--heldDepth > 0) return;
    holdsUnderWay.fetch_sub(1);
    pthread_sigmask(SIG_SETMASK, &maskBeforeHold, nullptr);
}

void NotePending(const Folder& folder, const std::string& name, const RawFile& file) {
    PendingNotes& notes = pending[slotOfThread];
    // Longer names cannot have been made: the system takes no such name.
    if (name.size() >= sizeof notes.name) return;
    std::memcpy(notes.name, name.c_str(), name.size() + 1);
    notes.descriptor = file.IsOpen() ? Descriptor(file.Handle()) : -1;
    notes.folder = folder.descriptor;
}

void ForgetPending() {
    PendingNotes& notes = pending[slotOfThread];
    notes.folder = -1;
    notes.descriptor = -1;
}

void ForgetPendingDescriptor() {
    pending[slotOfThread].descriptor = -1;
}

void UsePendingSlot(int slot) {
    slotOfThread = slot >= 0 && slot < kPendingSlots ? slot : 0;
}

void HandleInterrupts() {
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

}  // namespace replacement_steps

}  // namespace vorlent
