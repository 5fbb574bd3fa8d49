// How the command-line converter meets an interrupt.
#pragma once

namespace vorlent {

// An interrupt (Ctrl+C, TERM, HUP; on Windows every console event: Ctrl+C,
// Ctrl+Break, the console closed, logoff, shutdown) removes the temporary
// file a ReplacementFile has named but not yet put in place before the
// process ends, with a failing status; a file-size limit makes a write fail
// with its code instead of ending the process.
void RemoveTemporaryFileOnInterrupt();

}  // namespace vorlent
