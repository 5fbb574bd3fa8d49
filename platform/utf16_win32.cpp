/*
 * Each conversion calls the system twice: once to measure the result, once to fill a string of
 * that length.
 */
#include <windows.h>

#include "platform/utf16.h"

namespace vorlent {

std::wstring Utf16FromUtf8(const std::string& text) {
    // The system call rejects a length of zero, so empty text returns first.
    if (text.empty()) return std::wstring();
    int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    // With the size passed, no terminator is counted: "ü", two bytes, gives 1.
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &result[0], length);
    return result;
}

std::string Utf8FromUtf16(const std::wstring& text) {
    if (text.empty()) return std::string();
    int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &result[0], length, nullptr, nullptr);
    return result;
}

}  // namespace vorlent
