/*
 * Makes a directory unique to the object, removed with its contents on destruction. The
 * constructor fixes the path that the other methods build on, so paths from File are usable only
 * while the object lives.
 */
#include "bench/scratch_folder.h"

#include <sys/vfs.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace vorlent::bench {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
    const char* chosen = std::getenv("VORLENT_BENCH_DIR");
    // An empty variable counts as unset.
    const fs::path parent = chosen && *chosen ? fs::path(chosen) : fs::temp_directory_path();
    fs::create_directories(parent);
    for (int attempt = 0;; ++attempt) {
        const fs::path candidate =
            parent / ("vorlent-bench-" + std::to_string(::getpid()) + "-" + std::to_string(attempt));
        // False means the name already exists, perhaps left by an earlier process with the same
        // id, so the next number is tried; other failures throw, which ends the loop.
        if (fs::create_directory(candidate)) {
            path_ = candidate.string();
            return;
        }
    }
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // The error_code overload reports failure without throwing out of the destructor.
    fs::remove_all(path_, ignored);
}

std::string ScratchFolder::File(const std::string& name) const {
    return (fs::path(path_) / name).string();
}

std::string ScratchFolder::FileSystem() const {
    struct statfs info;
    if (::statfs(path_.c_str(), &info) != 0) return "unknown";
    // Magic numbers from linux/magic.h.
    switch (static_cast<unsigned long>(info.f_type)) {
        case 0xEF53: return "ext2/ext3/ext4";
        case 0x01021994: return "tmpfs";
        case 0x58465342: return "xfs";
        case 0x9123683E: return "btrfs";
        case 0x794C7630: return "overlayfs";
        case 0x6969: return "nfs";
        case 0x65735546: return "fuse";
        default: {
            std::ostringstream hex;
            hex << "magic 0x" << std::hex << static_cast<unsigned long>(info.f_type);
            return hex.str();
        }
    }
}

}  // namespace vorlent::bench
