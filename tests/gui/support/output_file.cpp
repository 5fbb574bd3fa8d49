/*
 * Fixed paths kept as UTF-8 and converted to UTF-16 at each Win32 call, and a reference conversion
 * run in the test's own process.
 */
#include "tests/gui/support/output_file.h"

#include <windows.h>

#include "conversion/output_file.h"
#include "platform/utf16.h"
#include "tests/support/temp_folder.h"

namespace vorlent::test {

const char kOutputFolderParent[] = "c:\\windows\\desktop";
const char kOutputFolder[] = "c:\\windows\\desktop\\workdir";
const char kOutputPath[] = "c:\\windows\\desktop\\workdir\\Out.BAM";

bool FileExists(const std::string& path) {
    return GetFileAttributesW(Utf16FromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void RemoveOutputAndFolder() {
    DeleteFileW(Utf16FromUtf8(kOutputPath).c_str());
    // Removes only an empty folder, so the file has to go first; a missing file or folder is
    // simply ignored.
    RemoveDirectoryW(Utf16FromUtf8(kOutputFolder).c_str());
}

Bytes CoreOutputFor(const Bytes& bitmap) {
    TempFolder folder;
    ConvertBitmapFile(folder.Write("source.bmp", bitmap), folder.File("expected.bam"));
    return ReadWholeFile(folder.File("expected.bam"));
}

}  // namespace vorlent::test
