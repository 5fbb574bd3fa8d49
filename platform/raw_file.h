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

#include "platform/byte_source.h"

namespace vorlent {

class RawFile : public ByteSource {
public:
    // An existing file, opened for reading only and shared with other
    // readers and writers, so a read-only or busy source still converts.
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
    explicit RawFile(std::intptr_t handle) : handle_(handle) {}
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t handle_ = kClosed;
};

// Raises what opening `path` for writing would raise (32 when another program
// holds it without sharing, 5 when it may not be written), so that replacing
// it later fails at the same point as overwriting it would. A missing file is
// fine.
void CheckReplaceable(const std::string& path);

// Moves `from` over `to`, replacing it in one step, written through to disk.
// On failure both files stay as they were.
void MoveFileOver(const std::string& from, const std::string& to);

// Deletes a file; raises on failure.
void RemoveFile(const std::string& path);

bool DirectoryExists(const std::string& path);

// True when both paths name one existing file, however they are spelled
// (another case on Windows, "." and "..", a link).
bool IsSameFile(const std::string& a, const std::string& b);

// Creates one folder and ignores whether that worked (ForceDirectories'
// later file creation reports the real failure).
void CreateDirectoryQuietly(const std::string& path);

// True for the characters that separate the folders of a path.
bool IsPathDelimiter(char c);

// Makes sure the folder chain of `path` exists, outermost first: drops one
// trailing delimiter; stops when what remains is shorter than 3 characters,
// exists as a folder, or is its own parent; otherwise forces the parent,
// then creates this folder. Reports nothing: a folder that could not be made
// shows when a file is created in it.
void ForceDirectories(const std::string& path);

// The folder part of a path, up to and including its last delimiter ("" when
// there is none).
std::string FolderOf(const std::string& path);

}  // namespace vorlent
