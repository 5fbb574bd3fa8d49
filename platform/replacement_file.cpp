// The order of the steps of a replacement, the same on every system; the
// steps themselves are the system's (replacement_steps_*.cpp).
#include "platform/replacement_file.h"

#include <atomic>

#include "platform/exceptions.h"
#include "platform/file_system.h"

namespace vorlent {

namespace steps = replacement_steps;

ReplacementFile::ReplacementFile(const std::string& target, const FileIdentity& keep, TemporaryKind kind,
                                 const ReplacePermit& permit)
    : name_(NameOf(target)),
      keep_(keep),
      kind_(kind),
      permit_(permit),
      unnamed_(kind == TemporaryKind::LeastLeftBehind ? steps::UnnamedFiles() : nullptr),
      flush_([this] { file_.Flush(); }, steps::FlushesWhileWriting()) {
    CheckPathLength(target);
    // A path that ends in a delimiter names a folder.
    if (name_.empty()) throw EInOutError(io_code::kAccessDenied, "the output names a folder");
    CheckNotADeviceName(target);
    // Only once the folder exists can the name be resolved as the system
    // will resolve it ("new/../source.bmp" names the source only then).
    // Held, as every step that makes a name: an interrupt handled on
    // another thread may have just removed the folder (a folder of new
    // files under way), which must not come back.
    {
        const steps::InterruptsHeld held;
        ForceDirectories(FolderOf(target));
    }
    try {
        folder_ = steps::OpenFolder(FolderOf(target));
        LookAtTarget();
        if (unnamed_) {
            // Named only when complete, so a killed run leaves nothing.
            file_ = unnamed_->create(*folder_);
            if (file_.IsOpen()) {
                naming_ = Naming::Unnamed;
                return;
            }
        }
        // Never the output's name, not even where no output exists yet:
        // removed on failure, a name only this run uses cannot stand for
        // another run's output that was moved there meanwhile.
        naming_ = Naming::Temporary;
        ClaimTemporaryName();
    } catch (...) {
        Discard();
        throw;
    }
}

ReplacementFile::~ReplacementFile() {
    Discard();
}

void ReplacementFile::WriteExact(const void* buffer, std::size_t count) {
    file_.WriteExact(buffer, count);
    flush_.Written(count);
}

void ReplacementFile::Seek(std::int64_t position) {
    file_.Seek(position);
}

void ReplacementFile::Commit() {
    // A full disk shows here, while the older output is still in place.
    flush_.Finish();
    file_.Flush();
    // The target may have changed since it was first looked at.
    FileIdentity existing = LookAtTarget();
    if (naming_ == Naming::Unnamed && !existing.known) {
        bool linked = false;
        {
            // Held like every step that makes a name, so an interrupt
            // handled on another thread removing this file's folder does
            // not meet a name made in it meanwhile.
            const steps::InterruptsHeld held;
            linked = unnamed_->tryLink(file_, *folder_, name_);
        }
        if (linked) {
            // Complete, written through, and in its place by a link, which
            // never replaces a file: closing it can lose nothing now.
            file_ = RawFile();
            Placed();
            return;
        }
        // A file took the name since the look (another run's output): it is
        // looked at as an older output is, while this file is still open to
        // take over its mode.
        existing = LookAtTarget();
    }
    if (existing.known) steps::TakeOverModeOf(file_, *folder_, name_);
    if (naming_ == Naming::Unnamed) {
        // Named only now, the moment before the replace.
        ClaimTemporaryName();
        naming_ = Naming::Temporary;
    }
    if (markedForDeletion_) {
        steps::DeletionMarks()->keep(file_);
        markedForDeletion_ = false;
    }
    // Closed before the file takes the target's place, so that a failure
    // to close is reported while the older output is still there.
    ForgetDescriptor();
    file_.Close();
    {
        // The temporary name is moved and forgotten as one step for the
        // interrupt handler.
        const steps::InterruptsHeld held;
        if (existing.known || !steps::TryMoveNew(*folder_, claimedName_, name_)) {
            // Whatever stands at the name now is looked at before it is
            // replaced: an older output may have given way to another file
            // since the first look, and a file may have appeared where none
            // was.
            LookAtTarget();
            steps::Replace(*folder_, claimedName_, name_);
        }
        steps::ForgetPending();
        claimedName_.clear();
    }
    Placed();
}

// Replaced: nothing from here on may fail.
void ReplacementFile::Placed() noexcept {
    FlushFolderOfNewEntry(*folder_);
    folder_.reset();
}

// The unnamed file gets the name by a link; otherwise a new file is made.
// Where the system can, a made file is marked to go with the process
// however that ends; unmarked, the interrupt handler removes it.
bool ReplacementFile::TryClaim(const std::string& name) {
    const steps::InterruptsHeld held;
    if (naming_ == Naming::Unnamed) {
        if (!unnamed_->tryLink(file_, *folder_, name)) return false;
    } else {
        file_ = steps::TryCreate(*folder_, name);
        if (!file_.IsOpen()) return false;
        const steps::DeletionMarkSteps* marks = steps::DeletionMarks();
        markedForDeletion_ = kind_ == TemporaryKind::LeastLeftBehind && marks && marks->mark(file_);
    }
    claimedName_ = name;
    steps::NotePending(*folder_, name, file_);
    return true;
}

// Before the file is closed: the interrupt handler, which may run on
// another thread while this one goes on, must not close a descriptor that
// may by then stand for another file.
void ReplacementFile::ForgetDescriptor() noexcept {
    if (claimedName_.empty()) return;
    const steps::InterruptsHeld held;
    steps::ForgetPendingDescriptor();
}

// A name that is taken only moves on to the next, so no number of files
// left by earlier runs can use them all up.
void ReplacementFile::ClaimTemporaryName() {
    for (std::uint64_t n = steps::FirstTemporaryNumber();; ++n) {
        if (TryClaim(steps::TemporaryName(n))) return;
    }
}

// What the target's name stands for now, refused unless it is nothing or a
// file that may be replaced. The source is never to be changed, so an output
// that is the source, however it is spelled and however the file system
// numbers it, is refused first.
FileIdentity ReplacementFile::LookAtTarget() const {
    const FileIdentity existing = steps::LookAtTarget(*folder_, name_);
    if (MayBeSameFile(existing, keep_)) throw EInOutError(io_code::kAccessDenied, "the output is the source itself");
    if (!existing.known) return existing;
    if (!permit_.signature.empty()) {
        std::string start(permit_.signature.size(), '\0');
        start.resize(steps::ReadStart(*folder_, name_, &start[0], start.size()));
        if (start != permit_.signature) throw EInOutError(io_code::kOutputExists);
    }
    steps::CheckMayReplace(*folder_, name_);
    return existing;
}

void ReplacementFile::Discard() noexcept {
    flush_.Stop();
    ForgetDescriptor();
    // A file marked for deletion goes as it is closed.
    file_ = RawFile();
    if (!claimedName_.empty()) {
        const steps::InterruptsHeld held;
        if (!markedForDeletion_) steps::RemoveQuietly(*folder_, claimedName_);
        steps::ForgetPending();
        claimedName_.clear();
    }
    markedForDeletion_ = false;
    folder_.reset();
}

void RemoveTemporaryFileOnInterrupt() {
    steps::HandleInterrupts();
}

namespace {
std::atomic<bool> foldersFlushedAtEnd{false};
}  // namespace

FolderFlushesAtEnd::FolderFlushesAtEnd() {
    foldersFlushedAtEnd = true;
}

FolderFlushesAtEnd::~FolderFlushesAtEnd() {
    foldersFlushedAtEnd = false;
    steps::SyncNotedFolders();
}

void FlushFolderOfNewEntry(const steps::Folder& folder) noexcept {
    if (foldersFlushedAtEnd) {
        try {
            steps::NoteFolderToSync(folder);
            return;
        } catch (...) {
            // No room to note it: flushed now, as without a batch.
        }
    }
    steps::SyncFolder(folder);
}

ConvertingThreadSlot::ConvertingThreadSlot(int slot) {
    steps::UsePendingSlot(slot);
}

ConvertingThreadSlot::~ConvertingThreadSlot() {
    steps::UsePendingSlot(0);
}

}  // namespace vorlent
