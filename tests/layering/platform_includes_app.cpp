// Must not compile: the platform layer does not see the program above it.
// A test builds this with the platform layer's include directories.
#include "app/Unit1.h"
