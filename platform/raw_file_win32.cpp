// Win32 backend of the file layer: the system's own error codes pass through
// unchanged (2 missing file, 3 missing folder, 5 access denied, 32 sharing
// violation, 112 disk full, 131 negative position).
#include <windows.h>

#include <cstdio>
#include <utility>

#include "platform/exceptions.h"
#include "platform/raw_file.h"
#include "platform/utf16.h"

namespace vorlent {

namespace {

[[noreturn]] void RaiseLastError() {
    throw EInOutError(static_cast<int>(GetLastError()));
}

HANDLE Handle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

std::intptr_t Open(const std::string& path, DWORD access, DWORD disposition) {
    HANDLE handle = CreateFileW(Utf16FromUtf8(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) RaiseLastError();
    return reinterpret_cast<std::intptr_t>(handle);
}

}  // namespace

RawFile RawFile::OpenForReading(const std::string& path) {
    RawFile file(Open(path, GENERIC_READ, OPEN_EXISTING));
    // A device ("NUL", "COM1") or a pipe is no bitmap file, and reading one
    // may wait for ever.
    if (GetFileType(Handle(file.handle_)) != FILE_TYPE_DISK) throw EInOutError(io_code::kAccessDenied);
    return file;
}

RawFile RawFile::CreateNew(const std::string& path) {
    return RawFile(Open(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW));
}

int RawFile::FileExistsCode() {
    return ERROR_FILE_EXISTS;
}

RawFile::RawFile(RawFile&& other) noexcept : handle_(std::exchange(other.handle_, kClosed)) {}

RawFile& RawFile::operator=(RawFile&& other) noexcept {
    if (this != &other) {
        if (IsOpen()) CloseHandle(Handle(handle_));
        handle_ = std::exchange(other.handle_, kClosed);
    }
    return *this;
}

RawFile::~RawFile() {
    if (IsOpen()) CloseHandle(Handle(handle_));
}

bool RawFile::IsOpen() const {
    return handle_ != kClosed;
}

void RawFile::ReadExact(void* buffer, std::size_t count) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        DWORD ask = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
        DWORD got = 0;
        if (!ReadFile(Handle(handle_), bytes, ask, &got, nullptr)) RaiseLastError();
        if (got == 0) throw EInOutError(io_code::kReadBeyondEnd);
        bytes += got;
        count -= got;
    }
}

void RawFile::WriteExact(const void* buffer, std::size_t count) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    while (count > 0) {
        DWORD ask = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
        DWORD put = 0;
        if (!WriteFile(Handle(handle_), bytes, ask, &put, nullptr)) RaiseLastError();
        if (put == 0) throw EInOutError(io_code::kShortWrite);
        bytes += put;
        count -= put;
    }
}

void RawFile::Seek(std::int64_t position) {
    LARGE_INTEGER distance;
    distance.QuadPart = position;
    if (!SetFilePointerEx(Handle(handle_), distance, nullptr, FILE_BEGIN)) RaiseLastError();
}

void RawFile::Flush() {
    if (!FlushFileBuffers(Handle(handle_))) RaiseLastError();
}

void RawFile::Close() {
    HANDLE handle = Handle(std::exchange(handle_, kClosed));
    if (!CloseHandle(handle)) RaiseLastError();
}

void MoveFileOver(const std::string& from, const std::string& to) {
    if (!MoveFileExW(Utf16FromUtf8(from).c_str(), Utf16FromUtf8(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        RaiseLastError();
    }
}

void RemoveFile(const std::string& path) {
    if (!DeleteFileW(Utf16FromUtf8(path).c_str())) RaiseLastError();
}

bool DirectoryExists(const std::string& path) {
    DWORD attributes = GetFileAttributesW(Utf16FromUtf8(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

namespace {

// The volume and index that identify an existing file; false when it
// cannot be opened even for its attributes.
bool IdentifyFile(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    HANDLE handle = CreateFileW(Utf16FromUtf8(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    return known;
}

}  // namespace

bool IsSameFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION first, second;
    if (!IdentifyFile(a, first) || !IdentifyFile(b, second)) return false;
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

bool CreateDirectoryQuietly(const std::string& path) {
    return CreateDirectoryW(Utf16FromUtf8(path).c_str(), nullptr) != 0;
}

void RemoveEmptyDirectoryQuietly(const std::string& path) {
    (void)RemoveDirectoryW(Utf16FromUtf8(path).c_str());
}

// The file functions take paths of fewer than MAX_PATH characters.
void CheckPathLength(const std::string& path) {
    if (Utf16FromUtf8(path).size() >= MAX_PATH) throw EInOutError(ERROR_FILENAME_EXCED_RANGE);
}

bool IsPathDelimiter(char c) {
    return c == '\\' || c == '/';
}

// ------------------------------------------------------------ replacement

namespace {

// The temporary file that has a name and no deletion mark, for the console
// interrupt handler, which runs on a thread of its own.
CRITICAL_SECTION* PendingLock() {
    static CRITICAL_SECTION lock;
    static const bool ready = (InitializeCriticalSection(&lock), true);
    (void)ready;
    return &lock;
}
std::wstring pendingPath;

void NotePending(const std::wstring& path) {
    EnterCriticalSection(PendingLock());
    pendingPath = path;
    LeaveCriticalSection(PendingLock());
}

void ForgetPending() {
    EnterCriticalSection(PendingLock());
    pendingPath.clear();
    LeaveCriticalSection(PendingLock());
}

BOOL WINAPI OnConsoleInterrupt(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        // Held until the process ends, so the main thread cannot name a new
        // file in between.
        EnterCriticalSection(PendingLock());
        if (!pendingPath.empty()) DeleteFileW(pendingPath.c_str());
    }
    return FALSE;  // the default handler ends the process
}

// Marks an open file for deletion when its last handle closes, or takes the
// mark away again.
bool MarkForDeletion(HANDLE file, bool deleteIt) {
    FILE_DISPOSITION_INFO disposition;
    disposition.DeleteFile = deleteIt ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// Short, so that a target name that fits leaves room for it; a name that is
// taken only moves on to the next, so no number of leftover files can use
// them all up.
std::string TemporaryName(std::uint32_t n) {
    char name[24];
    std::snprintf(name, sizeof name, "~vl%08lx.tmp", static_cast<unsigned long>(n));
    return name;
}

std::uint32_t FirstTemporaryNumber() {
    static std::uint32_t next = GetCurrentProcessId() << 16 ^ GetTickCount();
    return next += 0x1000;
}

// Refuses an existing target that is not a regular file on a disk, or that
// another program holds open without letting it be deleted (32), or that is
// read-only (5). It is opened only to delete, never to write.
void CheckTarget(const std::string& target) {
    HANDLE handle = CreateFileW(Utf16FromUtf8(target).c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
        throw EInOutError(static_cast<int>(error));
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool regular = GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
                         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    CloseHandle(handle);
    if (!regular || (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        throw EInOutError(io_code::kAccessDenied);
    }
}

}  // namespace

ReplacementFile::ReplacementFile(const std::string& target, TemporaryKind kind) : target_(target) {
    CheckPathLength(target);
    // An existing target has its folders, so none is made before it is
    // checked.
    CheckTarget(target);
    madeFolders_ = ForceDirectories(FolderOf(target));
    try {
        CreateTemporary(kind);
    } catch (...) {
        Discard();
        throw;
    }
}

void ReplacementFile::CreateTemporary(TemporaryKind kind) {
    const std::string folder = FolderOf(target_);
    for (std::uint32_t n = FirstTemporaryNumber();; ++n) {
        const std::string name = folder + TemporaryName(n);
        const std::wstring path = Utf16FromUtf8(name);
        // Sharing delete access lets the file be renamed over the target
        // while it is still open.
        HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            throw EInOutError(static_cast<int>(error));
        }
        file_ = RawFile(reinterpret_cast<std::intptr_t>(handle));
        temporaryName_ = name;
        // Marked for deletion, the file goes with the process however it
        // ends; unmarked (where the system cannot mark it), the interrupt
        // handler removes it.
        if (kind == TemporaryKind::Named || !MarkForDeletion(handle, true)) NotePending(path);
        return;
    }
}

void ReplacementFile::Commit() {
    const HANDLE handle = Handle(file_.handle_);
    file_.Flush();
    // The target may have changed since it was checked.
    CheckTarget(target_);
    const std::wstring temporary = Utf16FromUtf8(temporaryName_);
    // The mark comes off only for the moment of the replace.
    NotePending(temporary);
    (void)MarkForDeletion(handle, false);
    if (!MoveFileExW(temporary.c_str(), Utf16FromUtf8(target_).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        (void)MarkForDeletion(handle, true);
        throw EInOutError(static_cast<int>(error));
    }
    ForgetPending();
    temporaryName_.clear();
    committed_ = true;
    file_.Close();
    Discard();
}

void ReplacementFile::Discard() noexcept {
    if (file_.IsOpen()) CloseHandle(Handle(std::exchange(file_.handle_, RawFile::kClosed)));
    if (!temporaryName_.empty()) {
        // Gone already when it was marked; named, it goes now.
        (void)DeleteFileW(Utf16FromUtf8(temporaryName_).c_str());
        ForgetPending();
        temporaryName_.clear();
    }
    if (!committed_) RemoveMadeDirectories(target_, madeFolders_);
    madeFolders_.clear();
}

ReplacementFile::~ReplacementFile() {
    Discard();
}

void RemoveTemporaryFileOnInterrupt() {
    (void)PendingLock();
    SetConsoleCtrlHandler(OnConsoleInterrupt, TRUE);
}

}  // namespace vorlent
