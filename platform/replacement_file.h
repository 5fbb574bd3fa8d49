// A new output that takes the place of its target only when complete.
#pragma once

#include <cstdint>
#include <string>

#include "platform/background_flush.h"
#include "platform/byte_sink.h"
#include "platform/file_identity.h"
#include "platform/raw_file.h"

namespace vorlent {

// How a ReplacementFile's file is made before it has its place.
enum class TemporaryKind {
    // Where the system allows, one without a name (Linux) or marked for
    // deletion (Windows), which even a killed process cannot leave behind.
    LeastLeftBehind,
    // Always a named one: what a file system without unnamed files gets.
    Named,
};

// A new file that takes the place of `target` only when it is complete.
//
// The target's folders are made first when missing; they stay, whatever
// happens after (see ForceDirectories). Then, in the opened folder, the
// target's name is looked at: anything but a regular file (a device, a
// FIFO, a folder), a file that may not be written, and the file `keep` (the
// source, whatever path names it) are refused with code 5 and never opened.
//
// Where no target exists, the new file gets the target's name in one step,
// either when it is complete (an unnamed file on Linux) or at once, and is
// removed again by every failure and by an interrupt. Where one exists, it
// is written under a name of its own beside the target (on the same file
// system, so the replace is one step), which it has only from just before
// the replace (Linux) or from its making, then marked for deletion
// (Windows). A replacement that is never committed leaves no file behind.
class ReplacementFile : public ByteSink {
public:
    explicit ReplacementFile(const std::string& target, const FileIdentity& keep = FileIdentity(),
                             TemporaryKind kind = TemporaryKind::LeastLeftBehind);
    ~ReplacementFile() override;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Into the new file, which starts empty.
    void WriteExact(const void* buffer, std::size_t count) override;
    void Seek(std::int64_t position) override;

    // Writes the new file through to disk, gives it the mode (and, where
    // allowed, the owner and group) of the file it replaces, and puts it in
    // the target's place in one step. Once the target is replaced, nothing
    // more can fail.
    void Commit();

    // The folder the target's name is looked up in: a descriptor on POSIX,
    // the folder's path on Windows. Public for the system's own steps only.
    struct Folder {
        std::intptr_t handle = -1;
        std::string path;  // as given, with its last delimiter; "" for the current folder
    };

private:
    // How the new file is named so far.
    enum class Naming { Unnamed, Final, Temporary };

    bool TryClaim(const std::string& name, bool linkUnnamed);
    void ClaimTemporaryName(bool linkUnnamed);
    FileIdentity LookAtTarget() const;
    void Discard() noexcept;

    std::string name_;
    FileIdentity keep_;
    TemporaryKind kind_;
    Folder folder_;
    RawFile file_;
    // Flushes file_ while it is written, where the system gains by it;
    // stopped before file_ is closed.
    BackgroundFlush flush_;
    Naming naming_ = Naming::Unnamed;
    std::string claimedName_;  // a name made for the file, removed unless committed
    bool markedForDeletion_ = false;
};

}  // namespace vorlent
