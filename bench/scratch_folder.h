// The folder the benchmark keeps its bitmaps and outputs in: sources and
// outputs share it, so every conversion writes its temporary file and
// replaces its output on the same file system it reads from, as the
// converter does beside a user's bitmap.
#pragma once

#include <string>

namespace vorlent::bench {

class ScratchFolder {
public:
    // A new folder under $VORLENT_BENCH_DIR, or under the system's temporary
    // folder when that is not set.
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string File(const std::string& name) const;
    const std::string& Path() const { return path_; }
    // The kind of file system the folder lies on ("ext4", "tmpfs", ...): the
    // figures mean little without it, since a memory file system makes the
    // flush to disk free.
    std::string FileSystem() const;

private:
    std::string path_;
};

}  // namespace vorlent::bench
