// The portable part of the file system: paths split at their delimiters,
// the folder chain made outermost first, and the check that a source did
// not change while it was read.
#include "platform/file_system.h"

#include <vector>

#include "platform/exceptions.h"

namespace vorlent {

std::string InFolder(const std::string& folder, const std::string& name) {
    if (folder.empty() || IsPathDelimiter(folder.back())) return folder + name;
    return folder + kPathSeparator + name;
}

std::string FolderOf(const std::string& path) {
    for (std::size_t i = path.size(); i > 0; --i) {
        if (IsPathDelimiter(path[i - 1])) return path.substr(0, i);
    }
    return std::string();
}

bool IsAbsolutePath(const std::string& path) {
    if (!path.empty() && IsPathDelimiter(path[0])) return true;
#ifdef _WIN32
    // A drive's letter: "c:x" is relative to that drive's own folder, never
    // to the folder it is read in.
    const char drive = path.size() >= 2 ? static_cast<char>(path[0] | 0x20) : 0;
    if (drive >= 'a' && drive <= 'z' && path[1] == ':') return true;
#endif
    return false;
}

std::string NameOf(const std::string& path) {
    return path.substr(FolderOf(path).size());
}

bool IsWindowsDeviceName(const std::string& name) {
    // Windows looks at the name before its first dot, without the spaces
    // that end it.
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (char& c : stem) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (stem == device) return true;
    }
    const bool numbered = stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0);
    return numbered && stem[3] >= '1' && stem[3] <= '9';
}

std::string WithExtension(const std::string& path, const std::string& extension, LeadingDot leadingDot) {
    const std::size_t nameStart = FolderOf(path).size();
    const std::size_t dot = path.rfind('.');
    const bool hasExtension =
        dot != std::string::npos && dot >= nameStart && (dot > nameStart || leadingDot == LeadingDot::kStartsExtension);
    return (hasExtension ? path.substr(0, dot) : path) + extension;
}

namespace {

// Only Windows paths have drives; elsewhere ":" is part of a name.
bool IsDriveColon(char c) {
    return c == ':' && IsPathDelimiter('\\');
}

// A drive root ("c:" once its delimiter is dropped) exists whenever the
// drive does, and cannot be made.
bool IsDriveRoot(const std::string& path, std::size_t length) {
    return length == 2 && IsDriveColon(path[1]);
}

// The length of the folder that holds the first `length` characters of
// `path`, without its trailing delimiters (0 when there is none, or when
// that folder is the file system's root).
std::size_t ParentLength(const std::string& path, std::size_t length) {
    std::size_t parent = length;
    while (parent > 0 && !IsPathDelimiter(path[parent - 1]) && !IsDriveColon(path[parent - 1])) --parent;
    // "c:name": the parent is the drive, which the loop stops at.
    if (parent > 0 && IsDriveColon(path[parent - 1])) return parent;
    while (parent > 0 && IsPathDelimiter(path[parent - 1])) --parent;
    return parent;
}

}  // namespace

// A loop, not a recursion: a path of thousands of levels costs one folder
// name at a time, and a path too long for the system is refused by the
// caller before anything is made.
void ForceDirectories(const std::string& path) {
    std::size_t length = path.size();
    while (length > 0 && IsPathDelimiter(path[length - 1])) --length;

    // From the innermost folder outwards, up to the first that exists.
    std::vector<std::size_t> missing;
    std::string folder;
    while (length > 0 && !IsDriveRoot(path, length)) {
        folder.assign(path, 0, length);
        if (DirectoryExists(folder)) break;
        missing.push_back(length);
        length = ParentLength(path, length);
    }

    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        folder.assign(path, 0, *it);
        (void)CreateDirectoryQuietly(folder);
    }
}

void CheckUnchangedSinceOpened(const RawFile& source) {
    if (source.StampWhenOpened().known && source.Stamp() != source.StampWhenOpened()) {
        throw EInOutError(io_code::kSourceChanged);
    }
}

void CheckReopenedUnchanged(const RawFile& first, const RawFile& reopened) {
    const FileIdentity before = IdentityOf(first);
    const FileIdentity after = IdentityOf(reopened);
    // Another file moved into the source's place may have the same size
    // and times; it does not have the same identity.
    const bool otherFile = before.known && after.known && !(before == after);
    const FileStamp& stamp = first.StampWhenOpened();
    const bool rewritten = stamp.known && reopened.StampWhenOpened().known && reopened.StampWhenOpened() != stamp;
    if (otherFile || rewritten) throw EInOutError(io_code::kSourceChanged);
}

}  // namespace vorlent
