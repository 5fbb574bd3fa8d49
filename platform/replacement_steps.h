// The small steps a ReplacementFile is made of, one implementation per
// system. The order of the steps is written once, in replacement_file.cpp;
// each step here only does what its system needs for it, and fails with the
// file layer's codes. Every system takes every step declared here; what only
// some systems have (files without a name, marks that delete a file as it
// closes) is a table of steps that the other systems give as null, and the
// order asks for it before it takes that way.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/file_system.h"
#include "platform/raw_file.h"

namespace vorlent::replacement_steps {

// The target's folder, held for the whole replacement: the system's own
// (an open descriptor on POSIX, so the name checked is the name replaced;
// the folder's path on Windows).
class Folder;
struct FolderCloser {
    void operator()(Folder* folder) const noexcept;
};
using OpenedFolder = std::unique_ptr<Folder, FolderCloser>;

// Opens the target's folder, which exists (it was just forced).
OpenedFolder OpenFolder(const std::string& path);

// What the name stands for in the folder now: nothing (identity unknown) or
// a regular file. Anything else is refused with code 5 without being opened.
FileIdentity LookAtTarget(const Folder& folder, const std::string& name);

// Reads up to `count` bytes from the start of the regular file `name`;
// returns how many there were.
std::size_t ReadStart(const Folder& folder, const std::string& name, void* buffer, std::size_t count);

// Refuses an existing regular file that this process may not replace: one
// that is read-only or that it may not write (5), or, on Windows, one
// another program holds open without letting it be deleted (32).
void CheckMayReplace(const Folder& folder, const std::string& name);

// Makes `name` (a temporary name) in the folder, new, open for writing;
// closed when the name is taken.
RawFile TryCreate(const Folder& folder, const std::string& name);

// Puts `from` in the place of `to`, both in the folder, unless `to` exists:
// false then, and nothing moved. Never replaces a file, not even one that
// appears while it runs, except where a file system allows neither a move
// that refuses to replace nor a second link (see the POSIX steps).
bool TryMoveNew(const Folder& folder, const std::string& from, const std::string& to);

// Gives the new file the mode, owner and group of the file `name`, where
// the system keeps any worth keeping and allows it.
void TakeOverModeOf(RawFile& file, const Folder& folder, const std::string& name);

// Puts `from` in the place of `to`, both in the folder, in one step. Where
// another program holds `to` for longer than a moment, fails with
// io_code::kOutputInUse.
void Replace(const Folder& folder, const std::string& from, const std::string& to);

// Removes `name` from the folder; says nothing either way.
void RemoveQuietly(const Folder& folder, const std::string& name) noexcept;

// Folders of new files (see NewFolder).

// Whether anything, of any kind, has the name `name` in the folder.
bool NameTaken(const Folder& folder, const std::string& name);

// Makes the folder `name`, new; false when the name is taken.
bool TryCreateFolder(const Folder& folder, const std::string& name);

// Gives the folder `from` the name `to`, both in the folder, unless `to`
// exists: false then, and nothing moved.
bool TryMoveFolderNew(const Folder& folder, const std::string& from, const std::string& to);

// Removes the files in the folder `name` and then the folder; says nothing
// either way. The folder holds files only, which this process made.
void RemoveFolderQuietly(const Folder& folder, const std::string& name) noexcept;

// The interrupt handler removes the folder of new files noted here for each
// converting thread, with its files, after the file noted by NotePending.
void NotePendingFolder(const Folder& folder, const std::string& name);
void ForgetPendingFolder();

// Whether the new file is flushed stretch by stretch while it is written
// (BackgroundFlush), so the disk stores it while the rest is computed.
bool FlushesWhileWriting();

// Makes the folder's new entry durable, where the move has not done so.
void SyncFolder(const Folder& folder) noexcept;

// Folders whose new entries are made durable later, together, where the
// system needs a flush of the folder for them: noted by a handle of the
// folder's own, which follows it when it is renamed. Safe to call from
// several threads. SyncNotedFolders flushes each noted folder once and
// forgets them.
void NoteFolderToSync(const Folder& folder);
void SyncNotedFolders() noexcept;

// A name for a temporary file: short, so that any target name that fits
// leaves room for it, and different for every `n`.
std::string TemporaryName(std::uint64_t n);
// Where this process starts counting temporary names: different between
// processes, so runs seldom meet, and never the same twice in one.
std::uint64_t FirstTemporaryNumber();

// Files without a name until they are complete, which even a killed process
// cannot leave behind (Linux). Null where the system has none.
struct UnnamedFileSteps {
    // A new file without a name in the folder; closed where the file system
    // has no such files.
    RawFile (*create)(const Folder& folder);
    // Gives the file `name` in the folder; false when the name is taken.
    bool (*tryLink)(RawFile& file, const Folder& folder, const std::string& name);
};
const UnnamedFileSteps* UnnamedFiles();

// Marks that make a named file go as it closes, however the process ends
// (Windows). Null where the system has none: the interrupt handler removes
// the file there.
struct DeletionMarkSteps {
    // False where the file system cannot mark this file.
    bool (*mark)(RawFile& file);
    // Takes the mark off again, so the file stays once closed.
    void (*keep)(RawFile& file);
};
const DeletionMarkSteps* DeletionMarks();

// The interrupt handler removes the temporary name noted here by each
// converting thread (see RemoveTemporaryFileOnInterrupt). It is held back
// while any thread's InterruptsHeld lives (POSIX: the signals blocked in
// the holding thread, and the handler waits for other threads' holds to
// end; Windows: the handler waits for a lock), so it sees each name either
// not yet made or made and noted.
void HandleInterrupts();
// The slot of the calling thread's notes, 0 to kPendingSlots - 1.
inline constexpr int kPendingSlots = 64;
void UsePendingSlot(int slot);
class InterruptsHeld {
public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};
// `file` is the open file of that name: the handler closes it first, since
// some file systems (FUSE ones) keep a removed file that is still open
// under a hidden name, which would keep its folder from going.
void NotePending(const Folder& folder, const std::string& name, const RawFile& file);
void ForgetPending();
// The file noted is about to be closed, its name still to be removed: the
// handler must not close its descriptor, whose number may soon stand for
// another thread's file. Called while the interrupts are held.
void ForgetPendingDescriptor();

}  // namespace vorlent::replacement_steps
