#include "conversion/sprite/sprite_png.h"

#include <algorithm>

#include "conversion/animation/sprite_description.h"
#include "conversion/core/image_errors.h"
#include "conversion/core/spng_glue.h"
#include "conversion/output_file.h"
#include "platform/exceptions.h"
#include "platform/file_system.h"
#include "platform/new_folder.h"
#include "platform/raw_file.h"

namespace vorlent {

namespace {

// Where libspng's output goes. What the sink throws is carried past the
// library's C code and thrown again once the library has returned.
struct PngStream {
    ByteSink& sink;
    SpngCarrier carrier;
};

int WriteToSink(spng_ctx*, void* user, void* bytes, std::size_t length) {
    auto* stream = static_cast<PngStream*>(user);
    return stream->carrier.Carry([&] { stream->sink.WriteExact(bytes, length); });
}

// A failure of the library: the sink's own, or one that cannot happen with
// the values given here (a header, palette or option libspng refuses),
// which is then still no success, told as a value out of range in
// libspng's words.
void Check(int status, const PngStream& stream) {
    stream.carrier.Check(status, [](const std::string& cause) { return ERangeError(cause); });
}

}  // namespace

void WriteSpriteFrameAsPng(ByteSource& source, const SpriteFile& sprite, std::size_t frame, ByteSink& output) {
    const SpriteFrame& entry = sprite.frames.at(frame);
    if (entry.width == 0 || entry.height == 0) throw ERangeError();

    const SpngContext context = CreateSpngContext(SPNG_CTX_ENCODER);
    spng_ctx* png = context.get();
    PngStream stream{output, {}};
    Check(spng_set_png_stream(png, WriteToSink, &stream), stream);

    spng_ihdr header{};
    header.width = entry.width;
    header.height = entry.height;
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_INDEXED;
    Check(spng_set_ihdr(png, &header), stream);

    spng_plte palette{};
    palette.n_entries = static_cast<std::uint32_t>(sprite.palette.size());
    for (std::size_t v = 0; v < sprite.palette.size(); ++v) {
        palette.entries[v].red = sprite.palette[v].red;
        palette.entries[v].green = sprite.palette[v].green;
        palette.entries[v].blue = sprite.palette[v].blue;
    }
    Check(spng_set_plte(png, &palette), stream);
    if (sprite.transparentIndex >= 0) {
        // Entries past the last one given are opaque.
        spng_trns transparency{};
        transparency.n_type3_entries = static_cast<std::uint32_t>(sprite.transparentIndex) + 1;
        for (std::uint32_t v = 0; v < transparency.n_type3_entries; ++v) transparency.type3_alpha[v] = 255;
        transparency.type3_alpha[sprite.transparentIndex] = 0;
        Check(spng_set_trns(png, &transparency), stream);
    }
    // Palette indices gain nothing from filtering.
    Check(spng_set_option(png, SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING), stream);

    Check(spng_encode_image(png, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE), stream);
    DecodeSpriteFrame(source, sprite, frame, [&](const std::uint8_t* row) {
        const int status = spng_encode_row(png, row, entry.width);
        // The last row ends the image, and libspng says so.
        if (status != SPNG_EOI) Check(status, stream);
    });
}

namespace {

// The sprite as read once for all its frames, held to its pixel budget.
SpriteFile ReadSpriteWithinBudget(RawFile& source) {
    SpriteFile sprite = ReadSpriteFile(source);
    CheckSpritePixelBudget(sprite, source.StampWhenOpened().size);
    return sprite;
}

}  // namespace

std::string FramePictureName(const std::string& spriteName, std::size_t frame, std::size_t frames) {
    // A sprite named ".bam" is all name: its picture is ".bam.png".
    const std::string stem = WithExtension(spriteName, "", LeadingDot::kStartsName);
    if (frames == 1) return stem + ".png";
    return stem + "-" + std::to_string(frame) + ".png";
}

std::string DescriptionName(const std::string& spriteName) {
    return WithExtension(spriteName, ".json", LeadingDot::kStartsName);
}

std::string PicturesFolderBeside(const std::string& spritePath) {
    return WithExtension(spritePath, ".frames", LeadingDot::kStartsName);
}

SpritePictures ConvertSpriteToPictures(const std::string& spritePath, const std::string& folderPath) {
    RawFile source = RawFile::OpenForReading(spritePath);
    const SpriteFile sprite = ReadSpriteWithinBudget(source);
    SpritePictures pictures;
    const auto hasPixels = [](const SpriteFrame& frame) { return frame.width > 0 && frame.height > 0; };
    if (std::none_of(sprite.frames.begin(), sprite.frames.end(), hasPixels)) {
        // Nothing to show, so no folder either: a run that asked for the
        // pictures and got none has not done what it was asked.
        const std::size_t frames = sprite.frames.size();
        throw EUnreadableImage(ImageProblem::kNoPixels, frames == 0 ? "it has no frame; nothing written"
                                                                    : "none of its " + std::to_string(frames) +
                                                                          (frames == 1 ? " frame" : " frames") +
                                                                          " has pixels; nothing written");
    }
    std::unique_ptr<NewFolder> folder;
    OnOutputSide(folderPath, [&] { folder = std::make_unique<NewFolder>(folderPath); });
    const std::string spriteName = NameOf(spritePath);
    for (std::size_t f = 0; f < sprite.frames.size(); ++f) {
        if (!hasPixels(sprite.frames[f])) {
            ++pictures.emptyFrames;
            continue;
        }
        const std::string name = FramePictureName(spriteName, f, sprite.frames.size());
        // Each picture is complete and flushed before the next; the source
        // stays open for all of them, and is checked for changes once at
        // the end.
        WriteOutputFile(folder->PathOf(name), [&](ByteSink& sink) { WriteSpriteFrameAsPng(source, sprite, f, sink); });
        pictures.written.push_back(InFolder(folderPath, name));
    }
    // Beside the pictures, the description that builds the sprite again
    // from them: each frame's picture and centre, and the cycles.
    SpriteDescription description;
    for (std::size_t f = 0; f < sprite.frames.size(); ++f) {
        DescribedFrame described;
        if (hasPixels(sprite.frames[f])) described.picture = FramePictureName(spriteName, f, sprite.frames.size());
        described.centreX = sprite.frames[f].centreX;
        described.centreY = sprite.frames[f].centreY;
        description.frames.push_back(described);
    }
    for (const SpriteCycle& cycle : sprite.cycles) {
        const auto first = sprite.lookup.begin() + cycle.firstLookup;
        description.cycles.emplace_back(first, first + cycle.frameCount);
    }
    const std::string text = WriteSpriteDescription(description);
    const std::string descriptionName = DescriptionName(spriteName);
    WriteOutputFile(folder->PathOf(descriptionName),
                    [&](ByteSink& sink) { sink.WriteExact(text.data(), text.size()); });
    pictures.description = InFolder(folderPath, descriptionName);

    CheckUnchangedSinceOpened(source);
    source.Close();
    OnOutputSide(folderPath, [&] { folder->Commit(); });
    return pictures;
}

void ConvertSpriteToPng(const std::string& spritePath, const std::string& pngPath) {
    RawFile source = RawFile::OpenForReading(spritePath);
    const SpriteFile sprite = ReadSpriteWithinBudget(source);
    if (sprite.frames.size() != 1) {
        throw EInOutError(io_code::kAccessDenied, "the sprite has " + std::to_string(sprite.frames.size()) +
                                                      " frames, whose pictures need a folder: name one with -o "
                                                      "without \".png\", or none");
    }
    WriteOutputFile(pngPath, source, [&](ByteSink& sink) { WriteSpriteFrameAsPng(source, sprite, 0, sink); });
}

}  // namespace vorlent
