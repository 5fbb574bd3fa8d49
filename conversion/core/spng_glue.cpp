/*
 * Turns libspng's null contexts and status codes into exceptions or text.
 */
#include "conversion/core/spng_glue.h"

#include "platform/exceptions.h"

namespace vorlent {

SpngContext CreateSpngContext(int flags) {
    SpngContext context(spng_ctx_new(flags));
    if (!context) throw EOutOfMemory();
    return context;
}

std::string SpngCause(int status) {
    return spng_strerror(status);
}

void SpngCarrier::ThrowCarried(int status) const {
    // Tested first, so a callback's own exception wins over any status.
    if (failure_) std::rethrow_exception(failure_);
    // Other statuses return, leaving Check to throw makeFailure's exception.
    if (status == SPNG_EMEM) throw EOutOfMemory();
}

}  // namespace vorlent
