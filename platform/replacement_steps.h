// The small steps a ReplacementFile is made of, one implementation per
// system. The order of the steps is written once, in replacement_file.cpp;
// each step here only does what its system needs for it, and fails with the
// file layer's codes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_identity.h"
#include "platform/raw_file.h"
#include "platform/replacement_file.h"

namespace vorlent::replacement_steps {

using Folder = ReplacementFile::Folder;

// Opens the target's folder, which exists (it was just forced).
Folder OpenFolder(const std::string& path);
void CloseFolder(Folder& folder) noexcept;

// What the name stands for in the folder now: nothing (identity unknown) or
// a regular file. Anything else is refused with code 5 without being opened.
FileIdentity LookAtTarget(const Folder& folder, const std::string& name);

// Refuses an existing regular file that this process may not replace: one
// it may not write (5), or, on Windows, one another program holds open
// without letting it be deleted (32).
void CheckMayReplace(const Folder& folder, const std::string& name);

// A new file without a name in the folder; a closed one where the system
// or the file system has no such files.
RawFile CreateUnnamed(const Folder& folder);

// Makes `name` (a temporary name) in the folder, new, open for writing;
// false (and `file` untouched) when the name is taken. Where
// `markForDeletion`, and the system can, the file goes with the process
// however that ends; `marked` says whether it does.
bool TryCreate(const Folder& folder, const std::string& name, bool markForDeletion, RawFile& file, bool& marked);

// Gives an unnamed file `name` in the folder; false when the name is taken.
bool TryLinkUnnamed(RawFile& file, const Folder& folder, const std::string& name);

// Puts `from` in the place of `to`, both in the folder, unless `to` exists:
// false then, and nothing moved. Never replaces a file, not even one that
// appears while it runs, except where a file system allows neither a move
// that refuses to replace nor a second link (see the POSIX steps).
bool TryMoveNew(const Folder& folder, const std::string& from, const std::string& to);

// Takes the deletion mark off again, so the file stays once closed.
void KeepOnClose(RawFile& file);

// Gives the new file the mode, owner and group of the file `name` (where
// allowed; nothing where the system keeps none worth keeping).
void TakeOverModeOf(RawFile& file, const Folder& folder, const std::string& name);

// Puts `from` in the place of `to`, both in the folder, in one step. Where
// another program holds `to` for longer than a moment, fails with
// io_code::kOutputInUse.
void Replace(const Folder& folder, const std::string& from, const std::string& to);

// Removes `name` from the folder; says nothing either way.
void RemoveQuietly(const Folder& folder, const std::string& name) noexcept;

// Whether the new file is flushed stretch by stretch while it is written
// (BackgroundFlush), so the disk stores it while the rest is computed.
bool FlushesWhileWriting();

// Makes the folder's new entry durable (where the system needs telling).
void SyncFolder(const Folder& folder) noexcept;

// A name for a temporary file: short, so that any target name that fits
// leaves room for it, and different for every `n`.
std::string TemporaryName(std::uint64_t n);
// Where this process starts counting temporary names: different between
// processes, so runs seldom meet, and never the same twice in one.
std::uint64_t FirstTemporaryNumber();

// The interrupt handler's view of the one name it must remove. The handler
// is held back while InterruptsHeld lives (POSIX: the signals blocked;
// Windows: the handler waits for a lock), so it sees a name either not yet
// made or made and noted.
class InterruptsHeld {
public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};
void NotePending(const Folder& folder, const std::string& name);
void ForgetPending();

}  // namespace vorlent::replacement_steps
