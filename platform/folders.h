// Folders: whether one exists, and making the chain an output needs.
#pragma once

#include <string>

namespace vorlent {

bool DirectoryExists(const std::string& path);

// Creates one folder; false when that did not work (ForceDirectories'
// later file creation reports the real failure).
bool CreateDirectoryQuietly(const std::string& path);

// Makes sure the folder chain of `path` exists, outermost first. Only the
// file system's root and a drive root ("c:", "c:\\") need no making. Reports
// nothing: a folder that could not be made shows when a file is created in
// it. Folders made here are never taken away again, not even when the run
// fails: one that looks empty may hold another run's file that has no name
// yet.
void ForceDirectories(const std::string& path);

}  // namespace vorlent
