// Win32 backend of the file layer: the system's own error codes pass through
// unchanged (2 missing file, 3 missing folder, 5 access denied, 32 sharing
// violation, 112 disk full, 131 negative position).
#include <windows.h>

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
    return RawFile(Open(path, GENERIC_READ, OPEN_EXISTING));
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

void CheckReplaceable(const std::string& path) {
    HANDLE handle =
        CreateFileW(Utf16FromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return;
    }
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) throw EInOutError(static_cast<int>(error));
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

void CreateDirectoryQuietly(const std::string& path) {
    (void)CreateDirectoryW(Utf16FromUtf8(path).c_str(), nullptr);
}

bool IsPathDelimiter(char c) {
    return c == '\\' || c == '/';
}

}  // namespace vorlent
