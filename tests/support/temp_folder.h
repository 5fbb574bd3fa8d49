// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/bitmap_builder.h"

namespace vorlent::test {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The path of `name` inside the folder, as the file layer takes it.
    std::string File(const std::string& name) const;
    // Writes `bytes` to `name` and returns its path.
    std::string Write(const std::string& name, const Bytes& bytes) const;
    // Names of the files in the folder, sorted.
    std::vector<std::string> Listing() const;
    // Whether its file system makes files without a name (Linux's
    // O_TMPFILE: not on FUSE, vfat, NFS; never on Windows).
    bool HasUnnamedFiles() const;

private:
    std::filesystem::path path_;
};

Bytes ReadWholeFile(const std::string& path);

// Deletes a file through the system's own call; raises EInOutError with the
// code the file layer would report.
void RemoveFile(const std::string& path);

// Folder of the copied sample bitmaps, as the file layer takes it.
std::string SampleFile(const std::string& relativePath);

}  // namespace vorlent::test
