// POSIX only: a file's identity and stamp as stat reports them, in one
// place for every step that looks at a file.
#pragma once

#include <sys/stat.h>

#include "platform/file_system.h"
#include "platform/raw_file.h"

namespace vorlent {

FileStamp StampOfStat(const struct stat& info);
FileIdentity IdentityOfStat(const struct stat& info);

}  // namespace vorlent
