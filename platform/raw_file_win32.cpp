// Win32 backend of the raw file: the system's own error codes pass through
// unchanged (2 missing file, 3 missing folder, 5 access denied, 32 sharing
// violation, 112 disk full, 131 negative position).
#include <windows.h>

#include <utility>

#include "platform/exceptions.h"
#include "platform/file_system.h"
#include "platform/file_system_win32.h"
#include "platform/raw_file.h"
#include "platform/utf16.h"

namespace vorlent {

namespace {

// The thread's last error is overwritten by later system calls, so this must directly follow the
// call that failed.
[[noreturn]] void RaiseLastError() {
    throw EInOutError(static_cast<int>(GetLastError()));
}

HANDLE Win32Handle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// Without FILE_SHARE_DELETE, others cannot delete or rename the file while it is open. A folder
// fails here with code 5, as opening one would need FILE_FLAG_BACKUP_SEMANTICS.
std::intptr_t Open(const std::string& path, DWORD access, DWORD disposition) {
    HANDLE handle = CreateFileW(Utf16FromUtf8(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, not as null; its value is -1, the same
    // as kClosed.
    if (handle == INVALID_HANDLE_VALUE) RaiseLastError();
    return reinterpret_cast<std::intptr_t>(handle);
}

}  // namespace

RawFile RawFile::OpenForReading(const std::string& path) {
    RawFile file;
    try {
        file = RawFile(Open(path, GENERIC_READ, OPEN_EXISTING));
    } catch (const EInOutError& error) {
        // No Windows name holds * or ?: a source named so is a pattern the
        // command line expanded to nothing, which the user hears as that,
        // not as an invalid name.
        const std::string name = path.substr(FolderOf(path).size());
        if (error.Code() == ERROR_INVALID_NAME && name.find_first_of("*?") != std::string::npos) {
            throw EInOutError(io_code::kNoMatch);
        }
        throw;
    }
    // A device ("NUL", "COM1") or a pipe is no bitmap file, and reading one
    // may wait for ever.
    if (GetFileType(Win32Handle(file.handle_)) != FILE_TYPE_DISK) {
        throw EInOutError(io_code::kAccessDenied, "not a regular file");
    }
    // A stamp that cannot be read stays unknown and does not make the opening fail.
    file.opened_ = file.Stamp();
    return file;
}

RawFile RawFile::CreateNew(const std::string& path) {
    return RawFile(Open(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW));
}

RawFile::RawFile(RawFile&& other) noexcept
    : handle_(std::exchange(other.handle_, kClosed)), opened_(std::exchange(other.opened_, FileStamp())) {}

RawFile& RawFile::operator=(RawFile&& other) noexcept {
    // Without this test, moving a file onto itself would close its handle and then keep the dead
    // value.
    if (this != &other) {
        if (IsOpen()) CloseHandle(Win32Handle(handle_));
        handle_ = std::exchange(other.handle_, kClosed);
        opened_ = std::exchange(other.opened_, FileStamp());
    }
    return *this;
}

FileStamp RawFile::Stamp() const {
    BY_HANDLE_FILE_INFORMATION info;
    if (!IsOpen() || !GetFileInformationByHandle(Win32Handle(handle_), &info)) return FileStamp();
    return StampOfInformation(info);
}

RawFile::~RawFile() {
    if (IsOpen()) CloseHandle(Win32Handle(handle_));
}

void RawFile::ReadExact(void* buffer, std::size_t count) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    while (count > 0) {
        // ReadFile counts in 32 bits, so a large request goes in pieces of at most 1 GiB:
        // 0x90000000 bytes are read as 0x40000000, 0x40000000 and 0x10000000. A plain cast would
        // turn 0x100000000 into 0, which the next test would take for the end of the file.
        DWORD ask = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
        DWORD got = 0;
        if (!ReadFile(Win32Handle(handle_), bytes, ask, &got, nullptr)) RaiseLastError();
        // At the end of a file ReadFile succeeds with 0 bytes.
        if (got == 0) throw EInOutError(io_code::kReadBeyondEnd);
        bytes += got;
        count -= got;
    }
}

void RawFile::WriteExact(const void* buffer, std::size_t count) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    while (count > 0) {
        // Cut into pieces as in ReadExact; pieces written before a failure stay in the file.
        DWORD ask = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
        DWORD put = 0;
        if (!WriteFile(Win32Handle(handle_), bytes, ask, &put, nullptr)) RaiseLastError();
        if (put == 0) throw EInOutError(io_code::kShortWrite);
        bytes += put;
        count -= put;
    }
}

void RawFile::Seek(std::int64_t position) {
    LARGE_INTEGER distance;
    distance.QuadPart = position;
    // A negative position needs no test of its own, since the system refuses it with 131. One
    // beyond the end is accepted and the file grows only when written to.
    if (!SetFilePointerEx(Win32Handle(handle_), distance, nullptr, FILE_BEGIN)) RaiseLastError();
}

std::uint64_t RawFile::Length() const {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(Win32Handle(handle_), &size)) RaiseLastError();
    return static_cast<std::uint64_t>(size.QuadPart);
}

void RawFile::Flush() {
    // Needs a handle with write access, so it raises on a file from OpenForReading.
    if (!FlushFileBuffers(Win32Handle(handle_))) RaiseLastError();
}

void RawFile::Close() {
    // Marked closed first, so the destructor does not close the handle a second time if this
    // fails.
    HANDLE handle = Win32Handle(std::exchange(handle_, kClosed));
    if (!CloseHandle(handle)) RaiseLastError();
}

}  // namespace vorlent
