// The fixed output of the windowed program, as the tests see it inside the
// Wine prefix they run in, and the bytes the conversion core makes of a
// bitmap, to compare the window's output with.
#pragma once

#include <string>

#include "tests/support/bitmap_builder.h"

namespace vorlent::test {

// "c:\windows\desktop\workdir\Out.BAM", its folder and that folder's parent.
extern const char kOutputFolderParent[];
extern const char kOutputFolder[];
extern const char kOutputPath[];

bool FileExists(const std::string& path);
// Removes the output and the folder it lives in, so a test sees what a
// conversion creates.
void RemoveOutputAndFolder();
// What ConvertBitmapFile writes for `bitmap`.
Bytes CoreOutputFor(const Bytes& bitmap);

}  // namespace vorlent::test
