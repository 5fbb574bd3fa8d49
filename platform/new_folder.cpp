#include "platform/new_folder.h"

#include "platform/exceptions.h"
#include "platform/file_system.h"
#include "platform/replacement_file.h"

namespace vorlent {

namespace steps = replacement_steps;

NewFolder::NewFolder(const std::string& target) : name_(NameOf(target)), parentPath_(FolderOf(target)) {
    CheckPathLength(target);
    if (name_.empty() || name_ == "." || name_ == "..") {
        throw EInOutError(io_code::kAccessDenied, "the output names a folder that is there");
    }
    CheckNotADeviceName(target);
    {
        // Held, as every step that makes a name (see ReplacementFile).
        const steps::InterruptsHeld held;
        ForceDirectories(parentPath_);
    }
    parent_ = steps::OpenFolder(parentPath_);
    if (steps::NameTaken(*parent_, name_)) {
        throw EInOutError(io_code::kOutputExists,
                          "a folder is never replaced; remove it, or -o or -d writes elsewhere");
    }
    for (std::uint64_t n = steps::FirstTemporaryNumber();; ++n) {
        const std::string name = steps::TemporaryName(n);
        const steps::InterruptsHeld held;
        if (!steps::TryCreateFolder(*parent_, name)) continue;
        claimedName_ = name;
        steps::NotePendingFolder(*parent_, name);
        break;
    }
}

NewFolder::~NewFolder() {
    Discard();
}

std::string NewFolder::PathOf(const std::string& name) const {
    return InFolder(parentPath_ + claimedName_, name);
}

void NewFolder::Commit() {
    // Its files' entries reach the disk before the folder takes its name,
    // also where a batch flushes folders at its end: the files appear
    // together or not at all, whenever the system stops.
    steps::SyncFolder(*steps::OpenFolder(parentPath_ + claimedName_));
    const steps::InterruptsHeld held;
    // The files' own entries are durable once the folder's are flushed.
    if (!steps::TryMoveFolderNew(*parent_, claimedName_, name_)) {
        throw EInOutError(io_code::kOutputExists,
                          "a folder is never replaced; remove it, or -o or -d writes elsewhere");
    }
    steps::ForgetPendingFolder();
    claimedName_.clear();
    FlushFolderOfNewEntry(*parent_);
}

void NewFolder::Discard() noexcept {
    if (claimedName_.empty()) return;
    const steps::InterruptsHeld held;
    steps::RemoveFolderQuietly(*parent_, claimedName_);
    steps::ForgetPendingFolder();
    claimedName_.clear();
}

}  // namespace vorlent
