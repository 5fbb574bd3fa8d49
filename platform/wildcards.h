// The patterns in a Windows command line: there the shell hands a program
// "*.png" as it stands, and each program expands it itself, as the C
// runtime's own expansion would (which a program that reads its command
// line as UTF-16 does not get).
#pragma once

#include <string>
#include <vector>

namespace vorlent {

// The files and folders that `argument` names when its last part holds
// `*` or `?` (no Windows file name can), each with the argument's folder
// part, sorted as Windows sorts names (without regard to case); "." and
// ".." are never among them. An argument without a pattern, or one that
// names nothing, is returned as it stands, so that the converter says what
// is wrong with it.
std::vector<std::string> ExpandWildcards(const std::string& argument);

}  // namespace vorlent
