// How the command-line converter meets an interrupt.
#pragma once

namespace vorlent {

// An interrupt (Ctrl+C, TERM, HUP; on Windows Ctrl+C and Ctrl+Break)
// removes the file a ReplacementFile has named but not yet put in place
// before the process ends, and a file-size limit makes a write fail with its
// code instead of ending the process.
void RemoveTemporaryFileOnInterrupt();

}  // namespace vorlent
