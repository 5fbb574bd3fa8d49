// The codes POSIX error numbers are reported with (CodeFromErrno is POSIX
// only; the messages table reads the bit on every system).
#pragma once

#include <string>

namespace vorlent {

constexpr int kUnmappedErrnoBit = 0x20000000;

// The code a POSIX error number is reported with: the Windows code of the
// same meaning where there is one, so both builds show a failure alike;
// otherwise the number with bit 29 set, which Windows keeps free of its own
// codes, so that it can never be read as another failure. `path` tells a
// missing folder (3) from a missing file (2).
int CodeFromErrno(int error, const std::string& path = std::string());

}  // namespace vorlent
