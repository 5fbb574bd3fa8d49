// Win32 paths, folders, whole-file moves and file identity.
#include <windows.h>

#include "platform/exceptions.h"
#include "platform/file_system.h"
#include "platform/file_system_win32.h"
#include "platform/utf16.h"

namespace vorlent {

namespace {

// The Win32 error number becomes the exception's code unchanged. Call this directly after the
// failed call, as later calls may replace the thread's last error.
[[noreturn]] void RaiseLastError() {
    throw EInOutError(static_cast<int>(GetLastError()));
}

FileIdentity IdentityOfHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) return FileIdentity();
    return IdentityOfInformation(info);
}

std::int64_t Ticks(const FILETIME& time) {
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    return std::int64_t(std::uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime);
}

}  // namespace

FileStamp StampOfInformation(const BY_HANDLE_FILE_INFORMATION& info) {
    // The third field is the creation time here, where the POSIX stamp has the inode change time.
    return FileStamp{std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow, Ticks(info.ftLastWriteTime),
                     Ticks(info.ftCreationTime), true};
}

FileIdentity IdentityOfInformation(const BY_HANDLE_FILE_INFORMATION& info) {
    // A file index is unique only within its volume, so it means nothing without the serial number
    // beside it.
    return FileIdentity{info.dwVolumeSerialNumber, std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow, true,
                        StampOfInformation(info)};
}

// Unknown when the file cannot be opened even for its attributes.
FileIdentity IdentityOfPath(const std::string& path) {
    // Access 0 asks for neither reading nor writing, and full sharing leaves other users of the
    // file undisturbed. Without FILE_FLAG_BACKUP_SEMANTICS a folder could not be opened.
    HANDLE handle = CreateFileW(Utf16FromUtf8(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return FileIdentity();
    const FileIdentity identity = IdentityOfHandle(handle);
    CloseHandle(handle);
    return identity;
}

bool IsPathDelimiter(char c) {
    return c == '\\' || c == '/';
}

// The file functions take paths of fewer than MAX_PATH characters.
void CheckPathLength(const std::string& path) {
    // Counts UTF-16 units, not UTF-8 bytes: 200 umlauts are 400 bytes but 200 units, and pass.
    // MAX_PATH is 260 with the terminating null, so 259 units is the longest path taken.
    if (Utf16FromUtf8(path).size() >= MAX_PATH) throw EInOutError(io_code::kNameTooLong);
}

void CheckNotADeviceName(const std::string& path) {
    const std::string name = NameOf(path);
    if (IsWindowsDeviceName(name))
        throw EInOutError(io_code::kAccessDenied, name + " names a device of Windows, not a file");
}

bool DirectoryExists(const std::string& path) {
    DWORD attributes = GetFileAttributesW(Utf16FromUtf8(path).c_str());
    // The failure value has all bits set, the directory bit among them, so it must be ruled out
    // first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool CreateDirectoryQuietly(const std::string& path) {
    return CreateDirectoryW(Utf16FromUtf8(path).c_str(), nullptr) != 0;
}

void MoveFileOver(const std::string& from, const std::string& to) {
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy.
    if (!MoveFileExW(Utf16FromUtf8(from).c_str(), Utf16FromUtf8(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        RaiseLastError();
    }
}

FileIdentity IdentityOf(const RawFile& file) {
    if (!file.IsOpen()) return FileIdentity();
    // The handle is only borrowed; closing it stays with `file`.
    return IdentityOfHandle(reinterpret_cast<HANDLE>(file.Handle()));
}

}  // namespace vorlent
