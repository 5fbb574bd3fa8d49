/*
 * Rethrows the exception being handled and sorts it by type into a report, with an outer handler
 * for failures while the report's strings are built.
 */
#include "platform/failure_report.h"

#include <exception>
#include <new>

#include "platform/exceptions.h"

namespace vorlent {

FailureReport ReportCurrentException() noexcept {
    try {
        try {
            throw;
        } catch (const Exception& error) {
            // Has to stand before the std::exception handler, which would also match and lose the
            // English text, cause and file name.
            return {error.Message(), error.English(), error.Cause(), error.FileName()};
        } catch (const std::bad_alloc&) {
            // Built only to borrow its texts.
            const EOutOfMemory error;
            return {error.Message(), error.English(), error.Cause(), std::string()};
        } catch (const std::exception& error) {
            return {error.what(), error.what(), std::string(), std::string()};
        } catch (...) {
            return {"Unbekannter Fehler", "unknown error", "an exception of no known type", std::string()};
        }
    } catch (...) {
        // Even the report could not be made: memory ran out.
        return {"Zu wenig Arbeitsspeicher", "not enough memory", "not enough memory", std::string()};
    }
}

}  // namespace vorlent
