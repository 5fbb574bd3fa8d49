// The messages vorlent-convert prints, shared by the conversion run and
// --info, so that every line speaks in one voice.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "platform/failure_report.h"
#include "platform/user_language.h"

namespace vorlent {

// A file name as printed in a message: each control character (a newline,
// a tab, an escape) as its C escape ("\n", "\t", "\x1b"), so that one
// message stays one line and a terminal shows the name as it is. Everything
// else, a backslash too, is printed as it is.
std::string Printable(const std::string& name);

// "1 colour", "2 colours".
std::string Counted(std::uint64_t count, const char* one, const char* more);

// "12.5 %" of `whole`, to a tenth; a share that is not nothing never shows
// as 0.0 %, nor one that is not all as 100.0 %.
std::string ShareOf(std::uint64_t part, std::uint64_t whole);

// Every failure is one line in one voice: the file, then the message in
// English with why in brackets where that says more; in German, the
// window's text with why in English in brackets. Under --strict only the
// window's text, exactly as the window shows it, whatever the language.
std::string FailureLine(const std::string& file, const FailureReport& failure, Language language, bool strict);

// "SOURCE: warning: " in the user's language.
std::string WarningStart(Language language, const std::string& source);

// The warnings of a picture converted from `source` into the sprite
// `target`; each writes nothing and answers false when there is nothing to
// warn of.
bool WarnOfGreenMadeTransparent(std::ostream& err, Language language, const std::string& source,
                                const std::string& target, std::uint64_t pixels);
bool WarnOfColoursLost(std::ostream& err, Language language, const std::string& source, const std::string& target,
                       std::uint64_t colours, std::uint64_t pixels, std::uint64_t picturePixels);
bool WarnOfPartlyTransparentPixels(std::ostream& err, Language language, const std::string& source,
                                   const std::string& target, std::uint64_t pixels);
bool WarnOfColoursReduced(std::ostream& err, Language language, const std::string& source, const std::string& target,
                          std::uint32_t reducedTo);

// One line and a pointer to the help; the exit status of a usage error.
int UsageError(std::ostream& err, Language language, const std::string& problem);

// Writes text asked for on standard output; the exit status: one that did
// not arrive is a failure, not a success.
int Answer(std::ostream& out, std::ostream& err, Language language, const std::string& text);

}  // namespace vorlent
