// What makes a file the same file however its path is spelled: the device
// and inode on POSIX, the volume serial number and file index on Windows.
#pragma once

#include <cstdint>
#include <string>

#include "platform/raw_file.h"

namespace vorlent {

struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool known = false;  // false: no file, or one the system could not tell

    friend bool operator==(const FileIdentity& a, const FileIdentity& b) {
        return a.known && b.known && a.volume == b.volume && a.index == b.index;
    }
};

// The identity of an open file (unknown when the system cannot tell).
FileIdentity IdentityOf(const RawFile& file);

// True when both paths name one existing file, however they are spelled
// (another case on Windows, "." and "..", a link).
bool IsSameFile(const std::string& a, const std::string& b);

}  // namespace vorlent
