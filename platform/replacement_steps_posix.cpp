// The POSIX steps of a replacement: everything happens relative to the
// target's folder, held open, so the name checked is the name replaced.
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

#include "platform/errno_codes.h"
#include "platform/exceptions.h"
#include "platform/interrupts.h"
#include "platform/replacement_steps.h"
#include "platform/stat_identity.h"

namespace vorlent {

namespace replacement_steps {

namespace {

[[noreturn]] void Raise(const Folder& folder, const std::string& name) {
    throw EInOutError(CodeFromErrno(errno, folder.path + name));
}

int Descriptor(std::intptr_t handle) {
    return static_cast<int>(handle);
}

// The one named file the interrupt handler must remove. Set and cleared
// only while the interrupts are held back, so the handler never sees half a
// name.
volatile sig_atomic_t pendingFolder = -1;
char pendingName[NAME_MAX + 1];

const int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

void OnInterrupt(int signal) {
    const int saved = errno;
    if (pendingFolder >= 0) (void)::unlinkat(pendingFolder, pendingName, 0);
    // End as the signal would have ended the process, so whoever started it
    // sees why.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    errno = saved;
}

// Held interrupts nest; the mask before the outermost hold comes back when
// it ends. Only the converting thread holds them.
int heldDepth = 0;
sigset_t maskBeforeHold;

}  // namespace

Folder OpenFolder(const std::string& path) {
    Folder folder;
    folder.path = path;
    const int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) Raise(folder, std::string());
    folder.handle = fd;
    return folder;
}

void CloseFolder(Folder& folder) noexcept {
    if (folder.handle >= 0) ::close(Descriptor(folder.handle));
    folder.handle = -1;
}

FileIdentity LookAtTarget(const Folder& folder, const std::string& name) {
    struct stat info;
    // Followed through links: a link to the source is the source.
    if (::fstatat(Descriptor(folder.handle), name.c_str(), &info, 0) != 0) {
        if (errno == ENOENT) return FileIdentity();
        Raise(folder, name);
    }
    if (!S_ISREG(info.st_mode)) throw EInOutError(io_code::kAccessDenied, "the output is not a regular file");
    return IdentityOfStat(info);
}

// A file this process may not write is not to be replaced either.
void CheckMayReplace(const Folder& folder, const std::string& name) {
    if (::faccessat(Descriptor(folder.handle), name.c_str(), W_OK, AT_EACCESS) != 0) Raise(folder, name);
}

RawFile CreateUnnamed(const Folder& folder) {
#ifdef O_TMPFILE
    const int fd = ::openat(Descriptor(folder.handle), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
    // Not every file system has unnamed files: a named one will do.
    if (fd >= 0) return RawFile(fd);
#else
    (void)folder;
#endif
    return RawFile();
}

bool TryCreate(const Folder& folder, const std::string& name, bool, RawFile& file, bool& marked) {
    marked = false;
    const int fd =
        ::openat(Descriptor(folder.handle), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST) return false;
        // The folder is open, so it is there: a file system that answers
        // "no such file" to a new name (/proc, /sys) takes no new files.
        if (errno == ENOENT) throw EInOutError(io_code::kAccessDenied, "the folder takes no new files");
        Raise(folder, name);
    }
    file = RawFile(fd);
    return true;
}

bool TryLinkUnnamed(RawFile& file, const Folder& folder, const std::string& name) {
    const int fd = Descriptor(file.Handle());
    const int dir = Descriptor(folder.handle);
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

void KeepOnClose(RawFile&) {}

void TakeOverModeOf(RawFile& file, const Folder& folder, const std::string& name) {
    struct stat old;
    if (::fstatat(Descriptor(folder.handle), name.c_str(), &old, 0) != 0) Raise(folder, name);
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

// Some file systems take no flags with a rename (NFS, and FUSE ones such as
// bindfs and sshfs answer EINVAL), some no second link (vfat and exFAT
// answer EPERM): each answer that means "not here" moves on to the next way.
bool NotHere(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EPERM;
}

bool TryMoveNew(const Folder& folder, const std::string& from, const std::string& to) {
    const int dir = Descriptor(folder.handle);
#ifdef RENAME_NOREPLACE
    if (::renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return false;
    if (!NotHere(errno)) Raise(folder, to);
#endif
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
    const int dir = Descriptor(folder.handle);
    if (::renameat(dir, from.c_str(), dir, to.c_str()) != 0) Raise(folder, to);
}

void RemoveQuietly(const Folder& folder, const std::string& name) noexcept {
    (void)::unlinkat(Descriptor(folder.handle), name.c_str(), 0);
}

bool FlushesWhileWriting() {
    return true;
}

void SyncFolder(const Folder& folder) noexcept {
    (void)::fsync(Descriptor(folder.handle));
}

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

InterruptsHeld::InterruptsHeld() {
    if (heldDepth++ > 0) return;
    sigset_t held;
    sigemptyset(&held);
    for (int signal : kInterrupts) sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &maskBeforeHold);
}

InterruptsHeld::~InterruptsHeld() {
    if (--heldDepth == 0) pthread_sigmask(SIG_SETMASK, &maskBeforeHold, nullptr);
}

void NotePending(const Folder& folder, const std::string& name) {
    // Longer names cannot have been made: the system takes no such name.
    if (name.size() >= sizeof pendingName) return;
    std::memcpy(pendingName, name.c_str(), name.size() + 1);
    pendingFolder = Descriptor(folder.handle);
}

void ForgetPending() {
    pendingFolder = -1;
}

}  // namespace replacement_steps

void RemoveTemporaryFileOnInterrupt() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = replacement_steps::OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (int signal : replacement_steps::kInterrupts) sigaddset(&action.sa_mask, signal);
    for (int signal : replacement_steps::kInterrupts) {
        struct sigaction before;
        // An interrupt the caller chose to ignore (nohup) stays ignored.
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
    // Past the file-size limit a write then fails with EFBIG.
    ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace vorlent
