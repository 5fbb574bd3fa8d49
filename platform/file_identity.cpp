/*
 * Compares a file's present stamp with its opening one; an unknown opening stamp passes unchecked.
 */
#include "platform/file_identity.h"

#include "platform/exceptions.h"

namespace vorlent {

void CheckUnchangedSinceOpened(const RawFile& source) {
    if (source.StampWhenOpened().known && source.Stamp() != source.StampWhenOpened()) {
        throw EInOutError(io_code::kSourceChanged);
    }
}

}  // namespace vorlent
