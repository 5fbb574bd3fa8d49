// Reads arbitrary bytes as a sprite description or sprite sheet: the reader
// either refuses them with a mistake at a line, or gives a description that
// the writer writes and the reader reads back to the same one, whose text
// is the same when written again. Any other failure is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "conversion/animation/sprite_description.h"

namespace {

using namespace vorlent;

bool SameFrame(const DescribedFrame& a, const DescribedFrame& b) {
    return a.picture == b.picture && a.area.has_value() == b.area.has_value() && (!a.area || *a.area == *b.area) &&
           a.centreX == b.centreX && a.centreY == b.centreY;
}

void Fault(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    SpriteDescription first;
    try {
        first = ReadSpriteDescription(text);
    } catch (const EDescriptionError& e) {
        // Refused with its line: what a broken description is for.
        if (e.Line() < 1) Fault("a mistake without a line");
        return 0;
    }
    const std::string written = WriteSpriteDescription(first);
    const SpriteDescription second = ReadSpriteDescription(written);
    if (second.frames.size() != first.frames.size() || second.cycles != first.cycles) {
        Fault("the written description reads back with other frames or cycles");
    }
    for (std::size_t f = 0; f < first.frames.size(); ++f) {
        if (!SameFrame(first.frames[f], second.frames[f])) Fault("a frame reads back changed");
        if (second.frames[f].line != static_cast<int>(3 + f)) Fault("a written frame is not on a line of its own");
    }
    if (WriteSpriteDescription(second) != written) Fault("the same description is written as another text");
    return 0;
}
