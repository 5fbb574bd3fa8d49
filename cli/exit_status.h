// The exit statuses of vorlent-convert.
#pragma once

namespace vorlent {

constexpr int kExitConverted = 0;
constexpr int kExitSomeFailed = 1;
constexpr int kExitUsage = 2;
// Every source converted, but the colours of some did not all fit in the
// table (without --reduce) and show pure green.
constexpr int kExitColoursLost = 3;

}  // namespace vorlent
