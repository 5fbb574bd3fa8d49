/*
 * Builds an English description of a sprite file and does so for a list of paths. For a path, the
 * file's tables are read and its frames decoded to count pixels per palette index, then the text
 * is put together in memory and sent to the output stream in one piece. An exception on the way
 * becomes a line on the error stream, and the loop moves on to the next path. The exit status sums
 * this up, together with what Answer makes of the output at the end.
 */
#include "cli/sprite_info.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <vector>

#include "cli/exit_status.h"
#include "cli/messages.h"
#include "conversion/sprite/sprite_reader.h"
#include "platform/exceptions.h"
#include "platform/failure_report.h"
#include "platform/file_system.h"
#include "platform/raw_file.h"

namespace vorlent {

namespace {

// The eight bytes are the '#', six digits and the terminating null: red 255, green 128, blue 0
// gives "#FF8000".
std::string Hex(const SpriteColour& colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.red, colour.green, colour.blue);
    return text;
}

}  // namespace

void DescribeSpriteFile(const std::string& path, std::ostream& out, InfoDetail detail) {
    RawFile file = RawFile::OpenForReading(path);
    const SpriteFile sprite = ReadSpriteFile(file);
    CheckSpritePixelBudget(sprite, file.StampWhenOpened().size);

    // Everything is read and counted first, so a damaged frame prints
    // nothing rather than half a description.
    std::array<std::uint64_t, 256> pixels{};
    // Stored frames are counted here, so a frame that cycles show three times adds its pixels
    // once. The counters need 64 bits: two frames of 65535 x 65535 pixels together already pass 32
    // bits.
    for (std::size_t f = 0; f < sprite.frames.size(); ++f) {
        const std::uint16_t width = sprite.frames[f].width;
        DecodeSpriteFrame(file, sprite, f, [&](const std::uint8_t* row) {
            for (std::uint16_t x = 0; x < width; ++x) ++pixels[row[x]];
        });
    }
    file.Close();

    // How often the cycles show each frame: a frame shown more than once
    // is stored once and shared.
    std::vector<std::uint32_t> shown(sprite.frames.size(), 0);
    // A cycle is a stretch of the lookup table: firstLookup 2 and frameCount 3 read entries 2, 3
    // and 4. A frame listed twice within one cycle counts twice.
    for (const SpriteCycle& cycle : sprite.cycles) {
        for (std::uint32_t i = 0; i < cycle.frameCount; ++i) ++shown[sprite.lookup[cycle.firstLookup + i]];
    }

    std::ostringstream text;
    text << Printable(path) << ": sprite file, BAM V1, " << Counted(sprite.frames.size(), "frame", "frames") << ", "
         << Counted(sprite.cycles.size(), "cycle", "cycles") << "\n";
    for (std::size_t f = 0; f < sprite.frames.size(); ++f) {
        const SpriteFrame& frame = sprite.frames[f];
        text << "  frame " << f << ": " << frame.width << " x " << frame.height << ", centre " << frame.centreX << ", "
             << frame.centreY << ", " << (frame.runLengthCoded ? "run-length coded" : "stored as it is");
        if (shown[f] == 0) text << ", shown by no cycle";
        if (shown[f] > 1) text << ", shared: shown " << shown[f] << " times";
        text << "\n";
    }
    for (std::size_t c = 0; c < sprite.cycles.size(); ++c) {
        const SpriteCycle& cycle = sprite.cycles[c];
        text << "  cycle " << c << ": frames";
        if (cycle.frameCount == 0) text << " none";
        for (std::uint32_t i = 0; i < cycle.frameCount; ++i) text << " " << sprite.lookup[cycle.firstLookup + i];
        text << "\n";
    }
    if (detail == InfoDetail::kShort) {
        std::size_t used = 0;
        std::uint64_t shownPixels = 0;
        for (const std::uint64_t count : pixels) {
            used += count > 0 ? 1 : 0;
            shownPixels += count;
        }
        // A negative transparentIndex means there is none; it must be tested before it is used as
        // an index.
        const std::uint64_t transparent = sprite.transparentIndex >= 0 ? pixels[sprite.transparentIndex] : 0;
        text << "  " << Counted(used, "colour", "colours") << " used in " << Counted(shownPixels, "pixel", "pixels");
        if (transparent > 0) text << " (" << transparent << " transparent)";
        // When all frames are empty there is nothing to list, so the hint at --verbose is left
        // out.
        text << (used > 0 ? "; --verbose lists them\n" : "\n");
        out << text.str();
        return;
    }
    text << "  palette indices the frames use (index: colour, pixels):\n";
    std::size_t used = 0;
    for (std::size_t v = 0; v < pixels.size(); ++v) {
        if (pixels[v] == 0) continue;
        ++used;
        text << "    " << v << ": " << Hex(sprite.palette[v]) << ", " << Counted(pixels[v], "pixel", "pixels");
        // Compared as int, so that a negative transparentIndex matches no palette index.
        if (static_cast<int>(v) == sprite.transparentIndex) text << " (transparent)";
        text << "\n";
    }
    text << "  " << Counted(used, "index", "indices") << " of 256 used\n";
    out << text.str();
}

int DescribeSprites(const std::vector<std::string>& sprites, InfoDetail detail, std::ostream& out, std::ostream& err,
                    Language language) {
    int status = kExitConverted;
    for (const std::string& sprite : sprites) {
        try {
            // Thrown inside the try, so a folder is reported by the same catch as a damaged file.
            if (DirectoryExists(sprite)) throw EInOutError(io_code::kIsAFolder);
            DescribeSpriteFile(sprite, out, detail);
        } catch (...) {
            err << FailureLine(sprite, ReportCurrentException(), language, false);
            // Not set back by a later success: one failed sprite decides the status of the run.
            status = kExitSomeFailed;
        }
    }
    // The descriptions are all written; what did not reach standard output
    // is a failure.
    return Answer(out, err, language, "") == kExitConverted ? status : kExitSomeFailed;
}

}  // namespace vorlent
