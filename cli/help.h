// What vorlent-convert --help and --version print.
#pragma once

#include <string>

namespace vorlent {

// The usage, every option of the option table with its meaning, and how
// failures and the exit status are reported.
std::string HelpText();

// The program's name and version, its copyright, licence and warranty.
std::string VersionText();

}  // namespace vorlent
