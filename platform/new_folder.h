// A folder of new files that appears with all its files or not at all.
#pragma once

#include <string>

#include "platform/replacement_steps.h"

namespace vorlent {

// Files that belong together (the pictures of one sprite) are written into
// a folder of a temporary name beside `target`, which this run alone uses;
// Commit gives it the target's name in one step that never replaces
// anything. Until then a failure, the destructor or an interrupt removes
// the folder with its files, so a reader sees all of them or none.
//
// The target's folders are made when missing, and stay (ForceDirectories).
// Anything already standing at the target's name is refused with
// io_code::kOutputExists, when first looked at and again at the commit: a
// folder is never replaced.
class NewFolder {
public:
    explicit NewFolder(const std::string& target);
    ~NewFolder();
    NewFolder(const NewFolder&) = delete;
    NewFolder& operator=(const NewFolder&) = delete;

    // The path a file named `name` is written to, in the folder of the
    // temporary name.
    std::string PathOf(const std::string& name) const;

    // Gives the folder the target's name. Once it has it, nothing more can
    // fail.
    void Commit();

private:
    void Discard() noexcept;

    std::string name_;
    std::string parentPath_;
    replacement_steps::OpenedFolder parent_;
    std::string claimedName_;  // removed with its files unless committed
};

}  // namespace vorlent
