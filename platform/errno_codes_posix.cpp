/*
 * Turns a POSIX error number into the code a failure is reported with, by one switch; only the
 * missing-file case looks at the path, and an unlisted number travels on with kUnmappedErrnoBit
 * set.
 */
#include <cerrno>

#include "platform/errno_codes.h"
#include "platform/exceptions.h"
#include "platform/file_system.h"

namespace vorlent {

int CodeFromErrno(int error, const std::string& path) {
    switch (error) {
        case ENOENT: {
            // Win32 tells a missing folder (3) from a missing file (2).
            std::string folder = FolderOf(path);
            // An empty folder part leaves nothing to test, so the failure counts as a missing
            // file.
            if (!folder.empty() && !DirectoryExists(folder)) return io_code::kPathNotFound;
            return io_code::kFileNotFound;
        }
        case ENOTDIR: return io_code::kPathNotFound;
        case EMFILE:
        case ENFILE: return io_code::kTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EISDIR: return io_code::kAccessDenied;
        case EROFS: return io_code::kWriteProtected;
        case ENOSPC:
#ifdef EDQUOT
        // Not every system defines EDQUOT; where it exists, an exhausted quota is told as a full
        // disk.
        case EDQUOT:
#endif
            return io_code::kDiskFull;
        case ENOMEM: return io_code::kNotEnoughMemory;
        case EBADF: return io_code::kInvalidHandle;
        case ETXTBSY: return io_code::kSharingViolation;
        case EOPNOTSUPP: return io_code::kNotSupported;
        case ENXIO:
        case ENODEV: return io_code::kDeviceMissing;
        case EEXIST: return io_code::kFileExists;
        case EINVAL: return io_code::kInvalidParameter;
        case ESPIPE: return io_code::kSeekOnDevice;
        case ENOTEMPTY: return io_code::kFolderNotEmpty;
        case EBUSY: return io_code::kBusy;
        case ENAMETOOLONG: return io_code::kNameTooLong;
        case EFBIG: return io_code::kFileTooLarge;
        case EIO: return io_code::kDeviceIoError;
        case EMLINK: return io_code::kTooManyLinks;
        case ELOOP: return io_code::kCannotResolveName;
        case EXDEV: return io_code::kNotSameDevice;
        // An unlisted 71 becomes 0x20000047; InOutErrorText clears the bit again to ask strerror
        // for the text.
        default: return kUnmappedErrnoBit | error;
    }
}

}  // namespace vorlent
