// The file system as the conversion sees it: paths as the system spells
// them, the folders an output needs, what makes a file the same file however
// its path is spelled, and whole-file moves. The portable parts are in
// file_system.cpp, the rest in file_system_posix.cpp / file_system_win32.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "platform/raw_file.h"

namespace vorlent {

// Paths.

// True for the characters that separate the folders of a path.
bool IsPathDelimiter(char c);

// The separator this system writes between a folder and a name.
#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// `name` in `folder`, whatever the folder's path ends with ("" is the
// current folder).
std::string InFolder(const std::string& folder, const std::string& name);

// The folder part of a path, up to and including its last delimiter ("" when
// there is none).
std::string FolderOf(const std::string& path);

// Whether `path` names its file from a root ("/x", "\\x", "c:\\x" and
// "c:x" on Windows), not from the folder it is read in.
bool IsAbsolutePath(const std::string& path);

// The name after the folder part ("" for a path that ends in a delimiter).
std::string NameOf(const std::string& path);

// What a dot at the start of a name is, when it is the name's only one:
// the start of its extension, so that ".bmp" is all extension, or part of
// the name, so that ".bam" is a name without one.
enum class LeadingDot { kStartsExtension, kStartsName };

// The same name with another extension: `path` with its name's extension
// (from its last dot on) replaced by `extension`, or with `extension` added
// to a name that has none ("dir/pic.v2.bmp" -> "dir/pic.v2.bam", "dir.d/pic"
// -> "dir.d/pic.bam"): a dot in a folder's name is none of the name's. An
// empty `extension` takes the name's away.
std::string WithExtension(const std::string& path, const std::string& extension, LeadingDot leadingDot);

// Raises code 206 (name too long) for a path longer than the system takes,
// before anything is made for it.
void CheckPathLength(const std::string& path);

// Whether Windows takes the file name `name` for one of its devices in
// every folder: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1 to COM9 and LPT1
// to LPT9, in any case, with any extension and spaces before it ("con.bam",
// "Lpt1 .png").
bool IsWindowsDeviceName(const std::string& name);

// Raises code 5 (access denied) for an output whose name Windows takes for
// a device, before anything is made for it: written to, the device would
// take the bytes or fail with a code that says nothing. Elsewhere a device
// is a file of its own, refused when it is opened.
void CheckNotADeviceName(const std::string& path);

// Folders: whether one exists, and making the chain an output needs.

bool DirectoryExists(const std::string& path);

// Creates one folder; false when that did not work (ForceDirectories'
// later file creation reports the real failure).
bool CreateDirectoryQuietly(const std::string& path);

// Makes sure the folder chain of `path` exists, outermost first. Only the
// file system's root and a drive root ("c:", "c:\\") need no making. Reports
// nothing: a folder that could not be made shows when a file is created in
// it. Folders made here are never taken away again, not even when the run
// fails: one that looks empty may hold another run's file that has no name
// yet.
void ForceDirectories(const std::string& path);

// File identity: the device and inode on POSIX, the volume serial number and
// file index on Windows. Some file systems make these numbers up (FUSE ones
// without inode numbers of their own, which number each name; an overlay seen
// through its upper folder has another device), so the stamp is kept beside
// them.

struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool known = false;  // false: no file, or one the system could not tell
    FileStamp stamp;

    friend bool operator==(const FileIdentity& a, const FileIdentity& b) {
        return a.known && b.known && a.volume == b.volume && a.index == b.index;
    }
};

// Whether `a` and `b` may be one file, which is never to be written over
// the other: the system says they are, or they have one stamp (size, time
// of the last write and of the last change, each as the system reports it),
// which two files hardly ever share unless one is the other.
inline bool MayBeSameFile(const FileIdentity& a, const FileIdentity& b) {
    return a == b || (a.known && b.known && a.stamp.known && a.stamp == b.stamp);
}

// The identity of an open file (unknown when the system cannot tell).
FileIdentity IdentityOf(const RawFile& file);

// The identity of the file `path` names, followed through links (unknown
// when there is none, or the system cannot tell).
FileIdentity IdentityOfPath(const std::string& path);

// Raises code io_code::kSourceChanged when the stamp of `source`, opened by
// RawFile::OpenForReading, is no longer what it was when it was opened: what
// was read may mix two versions of the file. Called after the last read.
void CheckUnchangedSinceOpened(const RawFile& source);

// Raises code io_code::kSourceChanged unless `reopened`, opened by
// RawFile::OpenForReading from the path `first` was opened from, is the
// same file with the same stamp as `first` when it was opened: a source
// read twice, the second read trusting what the first found, must have
// been one version for both. What the system cannot tell is not held
// against it.
void CheckReopenedUnchanged(const RawFile& first, const RawFile& reopened);

// Moving whole files by path.

// Moves `from` over `to`, replacing it in one step, written through to disk.
// On failure both files stay as they were.
void MoveFileOver(const std::string& from, const std::string& to);

}  // namespace vorlent
