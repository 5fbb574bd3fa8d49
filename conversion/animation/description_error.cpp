/*
 * Builds the exception for a wrong description: the line number is written into the German message
 * and the English cause alike, and is kept as a number for Line().
 */
#include "conversion/animation/description_error.h"

namespace vorlent {

EDescriptionError::EDescriptionError(int line, const std::string& mistake, const std::string& cause)
    : Exception(
          MessageText{"Fehler in der Beschreibung, Zeile " + std::to_string(line) + ": " + mistake,
                      "line " + std::to_string(line) + ": " + cause, "line " + std::to_string(line) + ": " + cause},
          std::string()),
      line_(line) {}

void RaiseMistake(int line, const std::string& mistake, const std::string& cause) {
    throw EDescriptionError(line, mistake, cause);
}

}  // namespace vorlent
