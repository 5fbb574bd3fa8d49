/*
 * Makes a folder chain by recursion, each call having the parent made before its own folder:
 * "out/img/x" makes "out", then "out/img", then "out/img/x".
 */
#include "platform/raw_file.h"

namespace vorlent {

namespace {

// Everything up to and including the last delimiter or drive colon.
std::string ParentPath(const std::string& path) {
    for (std::size_t i = path.size(); i > 0; --i) {
        char c = path[i - 1];
        if (IsPathDelimiter(c) || c == ':') return path.substr(0, i);
    }
    return std::string();
}

}  // namespace

void ForceDirectories(const std::string& path) {
    std::string folder = path;
    if (!folder.empty() && IsPathDelimiter(folder.back())) folder.pop_back();
    if (folder.size() < 3 || DirectoryExists(folder)) return;
    // Keeps its trailing delimiter, which the next call drops. A bare name gives "", where the
    // recursion ends.
    std::string parent = ParentPath(folder);
    if (parent == folder) return;
    ForceDirectories(parent);
    CreateDirectoryQuietly(folder);
}

std::string FolderOf(const std::string& path) {
    for (std::size_t i = path.size(); i > 0; --i) {
        if (IsPathDelimiter(path[i - 1])) return path.substr(0, i);
    }
    return std::string();
}

}  // namespace vorlent
