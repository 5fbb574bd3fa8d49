// A new output that takes the place of its target only when complete.
#pragma once

#include <cstdint>
#include <string>

#include "platform/background_flush.h"
#include "platform/byte_sink.h"
#include "platform/file_system.h"
#include "platform/raw_file.h"
#include "platform/replacement_steps.h"

namespace vorlent {

// How a ReplacementFile's file is made before it has its place.
enum class TemporaryKind {
    // Where the system allows, one without a name (Linux) or marked for
    // deletion (Windows), which even a killed process cannot leave behind.
    LeastLeftBehind,
    // Always a named one: what a file system without unnamed files gets.
    Named,
};

// Which file already standing at the target's name the new file may
// replace (besides the source, which it never replaces): any regular file,
// for a name the user gave; for a name the program chose, only a file that
// starts as the program's own outputs of that kind do, so an older output
// is replaced and nothing the user made. A file that may not be replaced is
// refused with io_code::kOutputExists.
struct ReplacePermit {
    // Empty: any regular file.
    std::string signature;

    static ReplacePermit AnyFile() { return {}; }
    static ReplacePermit FilesStartingWith(const std::string& signature) { return {signature}; }
};

// A new file that takes the place of `target` only when it is complete.
//
// The target's folders are made first when missing; they stay, whatever
// happens after (see ForceDirectories). Then, in the opened folder, the
// target's name is looked at: anything but a regular file (a device, a
// FIFO, a folder), a file that may not be written, and the file `keep` (the
// source, whatever path names it) are refused with code 5 and never opened;
// a regular file `permit` does not allow is refused as it says.
//
// The new file never has the target's name before it is complete: it is
// unnamed (Linux, where the file system allows) or has a temporary name of
// this run's own beside the target (on the same file system, so the move is
// one step), marked for deletion on Windows. A failure or an interrupt
// removes only that name, which no other run uses, so it never takes away
// another run's output. When complete, it gets the target's name: where no
// target exists, by a step that never replaces a file (a link, or a move
// that refuses to replace), so that a file that appeared meanwhile is looked
// at first as an older output is; where one exists, by one replacing move.
// A replacement that is never committed leaves no file behind.
class ReplacementFile : public ByteSink {
public:
    explicit ReplacementFile(const std::string& target, const FileIdentity& keep = FileIdentity(),
                             TemporaryKind kind = TemporaryKind::LeastLeftBehind,
                             const ReplacePermit& permit = ReplacePermit::AnyFile());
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

private:
    // How the new file is named so far.
    enum class Naming { Unnamed, Temporary };

    bool TryClaim(const std::string& name);
    void Placed() noexcept;
    void ClaimTemporaryName();
    void ForgetDescriptor() noexcept;
    FileIdentity LookAtTarget() const;
    void Discard() noexcept;

    std::string name_;
    FileIdentity keep_;
    TemporaryKind kind_;
    ReplacePermit permit_;
    replacement_steps::OpenedFolder folder_;
    // Null where the system has no unnamed files, or kind_ asks for a name.
    const replacement_steps::UnnamedFileSteps* unnamed_;
    RawFile file_;
    // Flushes file_ while it is written, where the system gains by it;
    // stopped before file_ is closed.
    BackgroundFlush flush_;
    Naming naming_ = Naming::Unnamed;
    std::string claimedName_;  // the temporary name made for the file, removed unless committed
    bool markedForDeletion_ = false;
};

// An interrupt (Ctrl+C, TERM, HUP; on Windows every console event: Ctrl+C,
// Ctrl+Break, the console closed, logoff, shutdown) removes the temporary
// file a ReplacementFile has named but not yet put in place before the
// process ends, with a failing status; a file-size limit makes a write fail
// with its code instead of ending the process. For the command-line
// converter, which is the whole process.
void RemoveTemporaryFileOnInterrupt();

// While one lives, the folders that outputs take their names in are flushed
// once each, when it ends, instead of once for each output: for a batch of
// many outputs in few folders. Each output is still flushed before it takes
// its name, so whenever the system stops, an output's name stands for the
// older output or for the complete new one; what waits is only that the
// names made meanwhile outlast a stop of the system, until it ends. One at a
// time, made and ended by the thread that starts the batch.
class FolderFlushesAtEnd {
public:
    FolderFlushesAtEnd();
    ~FolderFlushesAtEnd();
    FolderFlushesAtEnd(const FolderFlushesAtEnd&) = delete;
    FolderFlushesAtEnd& operator=(const FolderFlushesAtEnd&) = delete;
};

// Flushes the folder's new entry now, or notes it for the end of the
// FolderFlushesAtEnd that lives.
void FlushFolderOfNewEntry(const replacement_steps::Folder& folder) noexcept;

// Several threads may convert at once, each on a slot of its own for the
// files it has under way, so an interrupt removes every thread's. A thread
// without a slot of its own uses slot 0: the converting thread of a run of
// one thread. Threads converting beside others must be WorkerThreads, which
// interrupts never reach.
inline constexpr int kConvertingThreadSlots = replacement_steps::kPendingSlots;
class ConvertingThreadSlot {
public:
    // `slot` from 0 to kConvertingThreadSlots - 1, one thread's at a time.
    explicit ConvertingThreadSlot(int slot);
    ~ConvertingThreadSlot();
    ConvertingThreadSlot(const ConvertingThreadSlot&) = delete;
    ConvertingThreadSlot& operator=(const ConvertingThreadSlot&) = delete;
};

}  // namespace vorlent
