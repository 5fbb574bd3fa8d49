// Must not compile: the platform layer does not see the conversion above it.
// A test builds this with the platform layer's include directories.
#include "conversion/conversion_run.h"
