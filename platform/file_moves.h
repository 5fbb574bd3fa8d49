// Moving and removing whole files by path.
#pragma once

#include <string>

namespace vorlent {

// Moves `from` over `to`, replacing it in one step, written through to disk.
// On failure both files stay as they were.
void MoveFileOver(const std::string& from, const std::string& to);

// Deletes a file; raises on failure.
void RemoveFile(const std::string& path);

}  // namespace vorlent
