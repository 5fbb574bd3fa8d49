#include "platform/own_console.h"

#include <windows.h>

namespace vorlent {

bool OwnsItsConsole() {
    // A prompt's console lists the prompt and the program; one started from
    // Explorer lists the program alone. Without a console the call fails.
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}

void WaitForKeyOnConsole(std::ostream& out, const char* prompt) {
    out << prompt << std::flush;
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    // Keys pressed while the program worked do not count as the answer.
    FlushConsoleInputBuffer(input);
    for (;;) {
        INPUT_RECORD record;
        DWORD read = 0;
        if (!ReadConsoleInputW(input, &record, 1, &read) || read == 0) return;
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
    }
}

}  // namespace vorlent
