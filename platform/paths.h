// Reading paths as the system spells them.
#pragma once

#include <string>

namespace vorlent {

// True for the characters that separate the folders of a path.
bool IsPathDelimiter(char c);

// The folder part of a path, up to and including its last delimiter ("" when
// there is none).
std::string FolderOf(const std::string& path);

// The name after the folder part ("" for a path that ends in a delimiter).
std::string NameOf(const std::string& path);

// Raises code 206 (name too long) for a path longer than the system takes,
// before anything is made for it.
void CheckPathLength(const std::string& path);

}  // namespace vorlent
