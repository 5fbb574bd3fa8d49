// Win32 only: a file's identity and stamp as GetFileInformationByHandle
// reports them, in one place for every step that looks at a file.
#pragma once

#include <windows.h>

#include "platform/file_system.h"
#include "platform/raw_file.h"

namespace vorlent {

FileStamp StampOfInformation(const BY_HANDLE_FILE_INFORMATION& info);
FileIdentity IdentityOfInformation(const BY_HANDLE_FILE_INFORMATION& info);

}  // namespace vorlent
