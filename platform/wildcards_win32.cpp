/*
 * Finds the names matching the argument's last part, sorts them as UTF-16 and returns them in
 * UTF-8 behind the folder part.
 */
#include "platform/wildcards.h"

#include <windows.h>

#include <algorithm>

#include "platform/file_system.h"
#include "platform/utf16.h"

namespace vorlent {

std::vector<std::string> ExpandWildcards(const std::string& argument) {
    const std::string folder = FolderOf(argument);
    const std::string name = argument.substr(folder.size());
    if (name.find_first_of("*?") == std::string::npos) return {argument};

    std::vector<std::wstring> found;
    WIN32_FIND_DATAW entry;
    const HANDLE search =
        FindFirstFileExW(Utf16FromUtf8(argument).c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return {argument};
    do {
        const std::wstring match = entry.cFileName;
        if (match != L"." && match != L"..") found.push_back(match);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    // In an empty folder "*" can match just "." and "..", which leaves nothing here.
    if (found.empty()) return {argument};

    // The call returns nonzero for equal and greater too, hence the test against CSTR_LESS_THAN:
    // "a.png" sorts before "B.png".
    std::sort(found.begin(), found.end(), [](const std::wstring& a, const std::wstring& b) {
        return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                    TRUE) == CSTR_LESS_THAN;
    });
    std::vector<std::string> expanded;
    for (const std::wstring& match : found) expanded.push_back(folder + Utf8FromUtf16(match));
    return expanded;
}

}  // namespace vorlent
