// The one funnel from a failure to what the user is told: every front end
// (the window's error box, the command-line converter) turns whatever was
// thrown into its message here, so no exception, of ours or of the
// standard library, ever ends the program unexplained.
#pragma once

#include <string>

namespace vorlent {

struct FailureReport {
    // As the window shows it, in German.
    std::string message;
    // The same in English.
    std::string english;
    // Why, in English, where it says more than `english` (empty for a
    // failure none of our checks raised).
    std::string cause;
    // The file the failure concerns when whoever raised it knew better than
    // the front end (empty otherwise).
    std::string fileName;
};

// Only to be called inside a catch block: the report of the exception being
// handled, whatever its type. Never lets an exception out.
FailureReport ReportCurrentException() noexcept;

}  // namespace vorlent
