// The program's title: the name people see on its taskbar entry and on
// every error box. It follows the executable's file name, so a renamed copy
// carries its new name.
#pragma once

#include <string>

namespace vorlent::gui {

// The file name without its folder, cut at its first ".", with every
// character after the first in lower case: "C:\bin\TOOL.EXE" gives "Tool".
std::wstring ProgramTitleFromPath(const std::wstring& executablePath);

// The title of the running executable.
std::wstring ProgramTitle();

}  // namespace vorlent::gui
