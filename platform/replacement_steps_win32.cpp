// The Win32 steps of a replacement. Files in the target's folder are named
// by their full path; the system resolves every spelling of it (another
// case, "/", short names, "\\?\") to the same file, whose volume and index
// tell it apart from every other.
#include <windows.h>

#include <atomic>
#include <cstdio>

#include "platform/exceptions.h"
#include "platform/file_system_win32.h"
#include "platform/replacement_steps.h"
#include "platform/utf16.h"

namespace vorlent {

namespace replacement_steps {

class Folder {
public:
    std::string path;  // as given, with its last delimiter; "" for the current folder
};

void FolderCloser::operator()(Folder* folder) const noexcept {
    delete folder;
}

namespace {

[[noreturn]] void RaiseLastError() {
    throw EInOutError(static_cast<int>(GetLastError()));
}

HANDLE HandleOf(const RawFile& file) {
    return reinterpret_cast<HANDLE>(file.Handle());
}

std::wstring PathIn(const Folder& folder, const std::string& name) {
    return Utf16FromUtf8(folder.path + name);
}

// What the console interrupt handler, which runs on a thread of its own,
// must remove: for each converting thread a file and a folder of new files.
CRITICAL_SECTION* PendingLock() {
    static CRITICAL_SECTION lock;
    static const bool ready = (InitializeCriticalSection(&lock), true);
    (void)ready;
    return &lock;
}
struct PendingNotes {
    std::wstring path;
    std::wstring folderPath;
};
PendingNotes pending[kPendingSlots];
thread_local int slotOfThread = 0;

// Removes the files of the folder, then the folder.
void RemoveFolderWithFiles(const std::wstring& path) noexcept {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..") DeleteFileW((path + L"\\" + name).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(path.c_str());
}

// Every console event ends the process (Ctrl+C, Ctrl+Break, the console
// window closed, the user logging off, the system shutting down): this
// handler ends it itself, with the status Windows gives a process ended by
// Ctrl+C, since the default handler of some systems (Wine) ends it with 0,
// which a script would read as success.
BOOL WINAPI OnConsoleInterrupt(DWORD) {
    // Held until the process ends, so the main thread cannot name a new
    // file in between.
    EnterCriticalSection(PendingLock());
    for (const PendingNotes& notes : pending) {
        if (!notes.path.empty()) DeleteFileW(notes.path.c_str());
        if (!notes.folderPath.empty()) RemoveFolderWithFiles(notes.folderPath);
    }
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return TRUE;
}

// Marks an open file for deletion when its last handle closes, or takes the
// mark away again.
bool SetDeleteOnClose(RawFile& file, bool deleteIt) {
    FILE_DISPOSITION_INFO disposition;
    disposition.DeleteFile = deleteIt ? TRUE : FALSE;
    return SetFileInformationByHandle(HandleOf(file), FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

bool MarkForDeletion(RawFile& file) {
    return SetDeleteOnClose(file, true);
}

void KeepOnClose(RawFile& file) {
    if (!SetDeleteOnClose(file, false)) RaiseLastError();
}

const DeletionMarkSteps kDeletionMarkSteps = {MarkForDeletion, KeepOnClose};

}  // namespace

// Nothing is held open: every step names its file by its full path.
OpenedFolder OpenFolder(const std::string& path) {
    OpenedFolder folder(new Folder);
    folder->path = path;
    return folder;
}

FileIdentity LookAtTarget(const Folder& folder, const std::string& name) {
    // Opened for its attributes only, which any file allows, even the
    // source held open by this process.
    HANDLE handle = CreateFileW(PathIn(folder, name).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return FileIdentity();
        throw EInOutError(static_cast<int>(error));
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool regular = GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
                         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    CloseHandle(handle);
    if (!regular) throw EInOutError(io_code::kAccessDenied);
    return IdentityOfInformation(info);
}

std::size_t ReadStart(const Folder& folder, const std::string& name, void* buffer, std::size_t count) {
    HANDLE handle =
        CreateFileW(PathIn(folder, name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) RaiseLastError();
    DWORD got = 0;
    const BOOL read = ReadFile(handle, buffer, static_cast<DWORD>(count), &got, nullptr);
    CloseHandle(handle);
    return read ? got : 0;
}

// Opened only to delete, never to write: a file another program holds open
// without letting it be deleted fails here (32).
void CheckMayReplace(const Folder& folder, const std::string& name) {
    // A move would replace a read-only file all the same.
    const DWORD attributes = GetFileAttributesW(PathIn(folder, name).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        throw EInOutError(io_code::kAccessDenied);
    }
    HANDLE handle =
        CreateFileW(PathIn(folder, name).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) RaiseLastError();
    CloseHandle(handle);
}

RawFile TryCreate(const Folder& folder, const std::string& name) {
    // Sharing delete access lets the file be renamed over the target.
    HANDLE handle = CreateFileW(PathIn(folder, name).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return RawFile();
        throw EInOutError(static_cast<int>(error));
    }
    return RawFile(reinterpret_cast<std::intptr_t>(handle));
}

// Windows has no files without a name; a named one marked for deletion
// comes closest.
const UnnamedFileSteps* UnnamedFiles() {
    return nullptr;
}

const DeletionMarkSteps* DeletionMarks() {
    return &kDeletionMarkSteps;
}

// The attributes of the old file that matter (read-only) refuse it; no mode
// is to be kept.
void TakeOverModeOf(RawFile&, const Folder&, const std::string&) {}

bool TryMoveNew(const Folder& folder, const std::string& from, const std::string& to) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails on an existing file.
    if (MoveFileExW(PathIn(folder, from).c_str(), PathIn(folder, to).c_str(), MOVEFILE_WRITE_THROUGH)) return true;
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return false;
    throw EInOutError(static_cast<int>(error));
}

// A file that is open, even one shared for deletion, cannot be replaced: the
// look of another run at the same output holds it for a moment, and many
// runs at once can hold it by turns for a while. One held for seconds is
// another program's (or belongs to runs that keep taking turns), which the
// failure says.
void Replace(const Folder& folder, const std::string& from, const std::string& to) {
    const std::wstring source = PathIn(folder, from);
    const std::wstring target = PathIn(folder, to);
    const ULONGLONG deadline = GetTickCount64() + 5000;
    for (DWORD pause = 1;; pause = pause < 64 ? pause * 2 : pause) {
        if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return;
        const DWORD error = GetLastError();
        if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) {
            throw EInOutError(static_cast<int>(error));
        }
        if (GetTickCount64() > deadline) throw EInOutError(io_code::kOutputInUse);
        Sleep(pause);
    }
}

void RemoveQuietly(const Folder& folder, const std::string& name) noexcept {
    try {
        (void)DeleteFileW(PathIn(folder, name).c_str());
    } catch (...) {
        // The name could not be converted: it was never made either.
    }
}

bool NameTaken(const Folder& folder, const std::string& name) {
    if (GetFileAttributesW(PathIn(folder, name).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return false;
    throw EInOutError(static_cast<int>(error));
}

bool TryCreateFolder(const Folder& folder, const std::string& name) {
    if (CreateDirectoryW(PathIn(folder, name).c_str(), nullptr)) return true;
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return false;
    throw EInOutError(static_cast<int>(error));
}

bool TryMoveFolderNew(const Folder& folder, const std::string& from, const std::string& to) {
    // Without MOVEFILE_REPLACE_EXISTING nothing that exists is replaced.
    if (MoveFileExW(PathIn(folder, from).c_str(), PathIn(folder, to).c_str(), 0)) return true;
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return false;
    throw EInOutError(static_cast<int>(error));
}

void RemoveFolderQuietly(const Folder& folder, const std::string& name) noexcept {
    try {
        RemoveFolderWithFiles(PathIn(folder, name));
    } catch (...) {
        // The name could not be converted: it was never made either.
    }
}

void NotePendingFolder(const Folder& folder, const std::string& name) {
    std::wstring& path = pending[slotOfThread].folderPath;
    try {
        path = PathIn(folder, name);
    } catch (...) {
        path.clear();
    }
}

void ForgetPendingFolder() {
    pending[slotOfThread].folderPath.clear();
}

// No: NTFS fills the part of a new file below a write with zeros first, and
// a bottom-up frame is written from its end, so the first early flush would
// put nearly a whole frame of zeros on the disk before the frame itself.
// Flushed once, at the end, the zeros are overwritten while still cached.
bool FlushesWhileWriting() {
    return false;
}

// MOVEFILE_WRITE_THROUGH has made the new entry durable.
void SyncFolder(const Folder&) noexcept {}

void NoteFolderToSync(const Folder&) {}

void SyncNotedFolders() noexcept {}

std::string TemporaryName(std::uint64_t n) {
    char name[24];
    std::snprintf(name, sizeof name, "~vl%08lx.tmp", static_cast<unsigned long>(n & 0xffffffffu));
    return name;
}

std::uint64_t FirstTemporaryNumber() {
    static std::atomic<std::uint32_t> next{GetCurrentProcessId() << 16 ^ GetTickCount()};
    return next += 0x1000;
}

InterruptsHeld::InterruptsHeld() {
    EnterCriticalSection(PendingLock());
}

InterruptsHeld::~InterruptsHeld() {
    LeaveCriticalSection(PendingLock());
}

// The file is marked for deletion, or removed by its name: Windows keeps no
// hidden name for an open file it deletes.
void NotePending(const Folder& folder, const std::string& name, const RawFile&) {
    std::wstring& path = pending[slotOfThread].path;
    try {
        path = PathIn(folder, name);
    } catch (...) {
        path.clear();
    }
}

void ForgetPending() {
    pending[slotOfThread].path.clear();
}

// Files are removed by their name only.
void ForgetPendingDescriptor() {}

void UsePendingSlot(int slot) {
    slotOfThread = slot >= 0 && slot < kPendingSlots ? slot : 0;
}

void HandleInterrupts() {
    (void)PendingLock();
    SetConsoleCtrlHandler(OnConsoleInterrupt, TRUE);
}

}  // namespace replacement_steps

}  // namespace vorlent
