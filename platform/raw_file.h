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

#include "platform/byte_sink.h"
#include "platform/byte_source.h"

namespace vorlent {

// What the system reports of a file's contents without reading them: its
// size and the times of its last change (on Windows, its last write and its
// creation, which a copy does not keep). A file whose stamp is the same at
// two moments was not changed in between, to the grain of the file
// system's clock.
struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;
    bool known = false;

    friend bool operator==(const FileStamp& a, const FileStamp& b) {
        return a.known == b.known && a.size == b.size && a.modified == b.modified && a.changed == b.changed;
    }
    friend bool operator!=(const FileStamp& a, const FileStamp& b) { return !(a == b); }
};

class RawFile : public ByteSource, public ByteSink {
public:
    // An existing file, opened for reading only and shared with other
    // readers and writers, so a read-only or busy source still converts.
    // Anything but a regular file (a folder, a FIFO, a device) is refused
    // with code 5 without waiting for it. Its stamp is taken as it opens.
    static RawFile OpenForReading(const std::string& path);

    // A new file that must not exist yet; fails with code 80
    // (io_code::kFileExists) when it does.
    static RawFile CreateNew(const std::string& path);

    RawFile() = default;  // closed
    // Takes over an open handle (a POSIX descriptor, a Win32 HANDLE).
    explicit RawFile(std::intptr_t handle) : handle_(handle) {}
    RawFile(RawFile&& other) noexcept;
    RawFile& operator=(RawFile&& other) noexcept;  // closes this one quietly first
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;
    ~RawFile() override;  // closes quietly; call Close() to have a failure reported

    // Reads exactly `count` bytes; fewer (end of file) raises code 100.
    void ReadExact(void* buffer, std::size_t count) override;
    // Writes exactly `count` bytes; a short write raises code 101.
    void WriteExact(const void* buffer, std::size_t count) override;
    // Absolute position from the start; a negative one raises code 131.
    void Seek(std::int64_t position) override;
    // The file's size now, as the system reports it.
    std::uint64_t Length() const override;
    // Pushes written data to the disk, so a full disk shows before a replace.
    void Flush();
    void Close();
    bool IsOpen() const { return handle_ != kClosed; }
    std::intptr_t Handle() const { return handle_; }

    // The stamp of the open file now (unknown when the system cannot say).
    FileStamp Stamp() const;
    // Its stamp when OpenForReading opened it (unknown for other files).
    const FileStamp& StampWhenOpened() const { return opened_; }

private:
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t handle_ = kClosed;
    FileStamp opened_;
};

}  // namespace vorlent
