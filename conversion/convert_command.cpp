/*
 * Converts the file the user confirms to one fixed path, and does nothing on cancel.
 */
#include "conversion/convert_command.h"

#include "conversion/output_file.h"

namespace vorlent {

const char kOutputFile[] = "c:\\windows\\desktop\\workdir\\Out.BAM";

void RunConversion(SourceFileChooser& dialog) {
    if (!dialog.Execute()) return;
    ConvertBitmapFile(dialog.FileName(), kOutputFile);
}

}  // namespace vorlent
