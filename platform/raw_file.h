// Raw, unbuffered file access with exact byte counts. Every operation is
// checked as soon as it returns; a failure raises EInOutError with the
// system's code (or 100 for a short read, 101 for a short write).
//
// Paths are UTF-8. Two backends implement this header: Win32 for the
// product, POSIX so the conversion builds and is tested natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/byte_source.h"

namespace vorlent {

class RawFile : public ByteSource {
public:
    // An existing file, opened for reading only and shared with other
    // readers and writers, so a read-only or busy source still converts.
    // Anything but a regular file (a folder, a FIFO, a device) is refused
    // with code 5 without waiting for it.
    static RawFile OpenForReading(const std::string& path);

    // A new file that must not exist yet; fails with the system's
    // "file exists" code when it does.
    static RawFile CreateNew(const std::string& path);

    RawFile(RawFile&& other) noexcept;
    RawFile& operator=(RawFile&& other) noexcept;
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;
    ~RawFile() override;  // closes quietly; call Close() to have a failure reported

    // Reads exactly `count` bytes; fewer (end of file) raises code 100.
    void ReadExact(void* buffer, std::size_t count) override;
    // Writes exactly `count` bytes; a short write raises code 101.
    void WriteExact(const void* buffer, std::size_t count);
    // Absolute position from the start; a negative one raises code 131.
    void Seek(std::int64_t position) override;
    // Pushes written data to the disk, so a full disk shows before a replace.
    void Flush();
    void Close();
    bool IsOpen() const;

    // The system's code for "the file already exists" (CreateNew).
    static int FileExistsCode();

private:
    friend class ReplacementFile;
    explicit RawFile(std::intptr_t handle) : handle_(handle) {}
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t handle_ = kClosed;
};

// Moves `from` over `to`, replacing it in one step, written through to disk.
// On failure both files stay as they were.
void MoveFileOver(const std::string& from, const std::string& to);

// Deletes a file; raises on failure.
void RemoveFile(const std::string& path);

bool DirectoryExists(const std::string& path);

// True when both paths name one existing file, however they are spelled
// (another case on Windows, "." and "..", a link).
bool IsSameFile(const std::string& a, const std::string& b);

// Creates one folder; false when that did not work (ForceDirectories'
// later file creation reports the real failure).
bool CreateDirectoryQuietly(const std::string& path);

// Removes a folder when it is empty, and says nothing either way.
void RemoveEmptyDirectoryQuietly(const std::string& path);

// True for the characters that separate the folders of a path.
bool IsPathDelimiter(char c);

// Makes sure the folder chain of `path` exists, outermost first. Only the
// file system's root and a drive root ("c:", "c:\\") need no making. Reports
// nothing: a folder that could not be made shows when a file is created in
// it. Returns the lengths of the leading parts of `path` that name the
// folders it made, outermost first, so a failed run can take them away.
std::vector<std::size_t> ForceDirectories(const std::string& path);

// Takes away, innermost first, the folders that ForceDirectories(path) said
// it made; a folder someone else has put something in since stays.
void RemoveMadeDirectories(const std::string& path, const std::vector<std::size_t>& made);

// The folder part of a path, up to and including its last delimiter ("" when
// there is none).
std::string FolderOf(const std::string& path);

// Raises code 206 (name too long) for a path longer than the system takes,
// before anything is made for it.
void CheckPathLength(const std::string& path);

// Which kind of temporary file a ReplacementFile writes.
enum class TemporaryKind {
    // Where the system allows, one without a name (Linux) or marked for
    // deletion (Windows), which a killed process cannot leave behind.
    LeastLeftBehind,
    // Always a named one: what a file system without unnamed files gets.
    Named,
};

// A new file that takes the place of `target` only when it is complete.
// It is written beside the target (on the same file system, so the replace
// is one step) under a name of its own, so no number of files left by
// earlier runs gets in its way. An existing target that is not a regular
// file (a device, a FIFO, a folder), or that may not be written, is refused
// with code 5 and never opened. Folders missing from the target's chain
// are made; if the replacement is never committed, it leaves nothing
// behind: no temporary file and none of the folders it made.
class ReplacementFile {
public:
    explicit ReplacementFile(const std::string& target, TemporaryKind kind = TemporaryKind::LeastLeftBehind);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // The new file, empty and positioned at its start.
    RawFile& File() { return file_; }

    // Writes the new file through to disk, gives it the mode (and, where
    // allowed, the owner and group) of the file it replaces, and puts it in
    // the target's place in one step.
    void Commit();

private:
    void CreateTemporary(TemporaryKind kind);
    void Discard() noexcept;

    std::string target_;
    std::vector<std::size_t> madeFolders_;
    RawFile file_{RawFile::kClosed};
    std::string temporaryName_;                // empty while the file has no name
    std::intptr_t folder_ = RawFile::kClosed;  // POSIX: the target's folder, held open
    bool committed_ = false;
};

// For the command-line converter: an interrupt (Ctrl+C, TERM, HUP; on
// Windows Ctrl+C and Ctrl+Break) removes the temporary file of a
// ReplacementFile before the process ends, and a file-size limit makes a
// write fail with its code instead of ending the process.
void RemoveTemporaryFileOnInterrupt();

#ifndef _WIN32
constexpr int kUnmappedErrnoBit = 0x20000000;

// The code a POSIX error number is reported with: the Windows code of the
// same meaning where there is one, so both builds show a failure alike;
// otherwise the number with bit 29 set, which Windows keeps free of its own
// codes, so that it can never be read as another failure. `path` tells a
// missing folder (3) from a missing file (2).
int CodeFromErrno(int error, const std::string& path = std::string());
#endif

}  // namespace vorlent
