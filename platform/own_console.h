// A console program started from Explorer (files dropped on its icon, or a
// double click) gets a console window of its own, which closes the moment
// the program ends, taking what it printed with it. Started from a command
// prompt it shares the prompt's console, which stays open.
// Windows only.
#pragma once

#include <ostream>

namespace vorlent {

// Whether the program is the only one attached to its console: started
// from Explorer, not from a prompt. False without a console (output to a
// pipe or a file).
bool OwnsItsConsole();

// Writes `prompt` to `out` and waits until a key is pressed on the
// console (or its input ends).
void WaitForKeyOnConsole(std::ostream& out, const char* prompt);

}  // namespace vorlent
