#include "platform/gui/program_title.h"

#include <windows.h>

#include <vector>

namespace vorlent::gui {

std::wstring ProgramTitleFromPath(const std::wstring& executablePath) {
    const std::size_t folderEnd = executablePath.find_last_of(L"\\/:");
    std::wstring title = folderEnd == std::wstring::npos ? executablePath : executablePath.substr(folderEnd + 1);
    title = title.substr(0, title.find(L'.'));
    if (title.size() > 1) {
        // The system's own case rules, so that "ÄRGER" becomes "Ärger".
        CharLowerBuffW(&title[1], static_cast<DWORD>(title.size() - 1));
    }
    return title;
}

std::wstring ProgramTitle() {
    // Long paths are possible, so grow the buffer until the name fits.
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return std::wstring();
        if (length < path.size()) return ProgramTitleFromPath(std::wstring(path.data(), length));
        path.resize(path.size() * 2);
    }
}

}  // namespace vorlent::gui
