// Reads arbitrary bytes as a sprite file and decodes every frame: the reader
// either refuses them with one of the project's own failures, or hands out
// exactly the frame's height in rows, whatever the runs and offsets claim.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "conversion/sprite/sprite_reader.h"
#include "platform/exceptions.h"
#include "platform/memory_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlent;
    MemorySource source(data, size);
    try {
        const SpriteFile sprite = ReadSpriteFile(source);
        for (std::size_t f = 0; f < sprite.frames.size(); ++f) {
            std::uint32_t rows = 0;
            DecodeSpriteFrame(source, sprite, f, [&](const std::uint8_t*) { ++rows; });
            const SpriteFrame& frame = sprite.frames[f];
            if (rows != (frame.width == 0 ? 0u : frame.height)) {
                std::fprintf(stderr, "frame %zu gave %u rows of %u\n", f, rows, unsigned{frame.height});
                std::abort();
            }
        }
    } catch (const Exception&) {
        // Refused with a message: what a broken file is for.
    }
    return 0;
}
