#include "conversion/sprite/sprite_png.h"

#include <spng.h>

#include <exception>
#include <memory>

#include "conversion/output_file.h"
#include "platform/exceptions.h"
#include "platform/file_system.h"
#include "platform/raw_file.h"

namespace vorlent {

namespace {

struct ContextDeleter {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

// Where libspng's output goes. What the sink throws cannot pass through the
// library's C code: it is kept here and thrown again once the library has
// returned.
struct PngStream {
    ByteSink& sink;
    std::exception_ptr failure;
};

int WriteToSink(spng_ctx*, void* user, void* bytes, std::size_t length) {
    auto* stream = static_cast<PngStream*>(user);
    try {
        stream->sink.WriteExact(bytes, length);
        return 0;
    } catch (...) {
        stream->failure = std::current_exception();
        return SPNG_IO_ERROR;
    }
}

// A failure of the library: the sink's own, or one that cannot happen with
// the values given here, which is then still no success.
void Check(int status, const PngStream& stream) {
    if (status == 0) return;
    if (stream.failure) std::rethrow_exception(stream.failure);
    if (status == SPNG_EMEM) throw EOutOfMemory();
    throw Exception(std::string("PNG: ") + spng_strerror(status));
}

}  // namespace

void WriteSpriteFrameAsPng(ByteSource& source, const SpriteFile& sprite, std::size_t frame, ByteSink& output) {
    const SpriteFrame& entry = sprite.frames.at(frame);
    if (entry.width == 0 || entry.height == 0) throw ERangeError();

    const std::unique_ptr<spng_ctx, ContextDeleter> context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!context) throw EOutOfMemory();
    spng_ctx* png = context.get();
    PngStream stream{output, nullptr};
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

std::string FramePngPath(const std::string& outputPath, std::size_t frame) {
    const std::size_t nameStart = FolderOf(outputPath).size();
    const std::size_t dot = outputPath.rfind('.');
    const std::string number = "-" + std::to_string(frame);
    if (dot == std::string::npos || dot < nameStart) return outputPath + number;
    return outputPath.substr(0, dot) + number + outputPath.substr(dot);
}

std::vector<std::string> ConvertSpriteToPng(const std::string& spritePath, const std::string& outputPath) {
    std::vector<std::string> written;
    std::size_t frames = 1;
    for (std::size_t f = 0; f < frames; ++f) {
        // Opened for each frame, since each output closes its source before
        // it takes its place.
        RawFile source = RawFile::OpenForReading(spritePath);
        const SpriteFile sprite = ReadSpriteFile(source);
        frames = sprite.frames.size();
        if (frames == 0) break;
        const std::string path = frames == 1 ? outputPath : FramePngPath(outputPath, f);
        WriteOutputFile(path, source, [&](ByteSink& sink) { WriteSpriteFrameAsPng(source, sprite, f, sink); });
        written.push_back(path);
    }
    return written;
}

}  // namespace vorlent
