// What the PNG reader and the sprite frames' PNG writer share around
// libspng: the context's owner, the carrying of an exception past the
// library's C code, and the one check of its status codes, which names the
// cause of a failure in libspng's own words.
#pragma once

#include <spng.h>

#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace vorlent {

struct SpngContextFree {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

using SpngContext = std::unique_ptr<spng_ctx, SpngContextFree>;

// A new context with libspng's `flags` (0 to read, SPNG_CTX_ENCODER to
// write). Raises EOutOfMemory when there is none.
SpngContext CreateSpngContext(int flags);

// libspng's own text for a status code, in English.
std::string SpngCause(int status);

// The exception a stream callback threw, which cannot pass through
// libspng: the callback runs its work through Carry, and every status the
// library returns goes through Check, which throws it again.
class SpngCarrier {
public:
    // Runs `io`: 0 when it returns, SPNG_IO_ERROR when it throws, which is
    // kept for Check.
    template <typename Io>
    int Carry(Io&& io) noexcept {
        try {
            std::forward<Io>(io)();
            return 0;
        } catch (...) {
            failure_ = std::current_exception();
            return SPNG_IO_ERROR;
        }
    }

    // Nothing for status 0. Otherwise throws again what a callback threw,
    // EOutOfMemory for libspng's want of memory, and else the exception
    // `makeFailure` makes from libspng's text for the status (the caller's
    // German message, that text as its cause).
    template <typename MakeFailure>
    void Check(int status, MakeFailure&& makeFailure) const {
        if (status == 0) return;
        ThrowCarried(status);
        throw std::forward<MakeFailure>(makeFailure)(SpngCause(status));
    }

private:
    // Throws what a callback kept, or EOutOfMemory for SPNG_EMEM.
    void ThrowCarried(int status) const;

    std::exception_ptr failure_;
};

}  // namespace vorlent
