// Conversions between the layer's UTF-8 strings and the UTF-16 that the
// Win32 "W" functions take, so any file name and every umlaut survive.
#pragma once

#include <string>

namespace vorlent {

std::wstring Utf16FromUtf8(const std::string& text);
std::string Utf8FromUtf16(const std::wstring& text);

}  // namespace vorlent
