#include "conversion/animation/description_error.h"

namespace vorlent {

EDescriptionError::EDescriptionError(int line, const std::string& mistake, const std::string& cause)
    : Exception("Fehler in der Beschreibung, Zeile " + std::to_string(line) + ": " + mistake,
                "line " + std::to_string(line) + ": " + cause),
      line_(line) {}

void RaiseMistake(int line, const std::string& mistake, const std::string& cause) {
    throw EDescriptionError(line, mistake, cause);
}

}  // namespace vorlent
