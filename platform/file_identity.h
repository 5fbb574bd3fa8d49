// What makes a file the same file however its path is spelled: the device
// and inode on POSIX, the volume serial number and file index on Windows.
// Some file systems make these numbers up (FUSE ones without inode numbers
// of their own, which number each name; an overlay seen through its upper
// folder has another device), so the stamp is kept beside them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/raw_file.h"

namespace vorlent {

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

}  // namespace vorlent
