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
            return {error.Message(), error.FileName()};
        } catch (const std::bad_alloc&) {
            return {EOutOfMemory().Message(), std::string()};
        } catch (const std::exception& error) {
            return {error.what(), std::string()};
        } catch (...) {
            return {"Unbekannter Fehler", std::string()};
        }
    } catch (...) {
        // Even the report could not be made: memory ran out.
        return {"Zu wenig Arbeitsspeicher", std::string()};
    }
}

}  // namespace vorlent
