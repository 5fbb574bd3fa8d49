// The failure of a sprite description (sprite_description.h): where the
// description is wrong, by its line, and what is wrong there. The window
// shows "Fehler in der Beschreibung, Zeile 7: …" in German; the cause says
// the same in English ("line 7: …").
#pragma once

#include <string>

#include "platform/exceptions.h"

namespace vorlent {

class EDescriptionError : public Exception {
public:
    // `mistake` is the German text after "Zeile N: ", `cause` the English
    // one. The sprite builder raises it too, for a picture a frame names
    // that cannot be had, with the frame's line.
    EDescriptionError(int line, const std::string& mistake, const std::string& cause);
    // Counted from 1, as editors count.
    int Line() const { return line_; }

private:
    int line_;
};

// Raises EDescriptionError: how the description's readers and writer say
// what is wrong.
[[noreturn]] void RaiseMistake(int line, const std::string& mistake, const std::string& cause);

}  // namespace vorlent
