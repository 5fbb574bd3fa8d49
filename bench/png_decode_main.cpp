// The floor of a PNG conversion: libspng's bare row decode of the file, as
// the converter asks for it (RGBA, 8 bits a sample, row by row), every row
// thrown away. It writes nothing.
//
//   vorlent-png-decode SOURCE
#include <spng.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
struct ContextFree {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SOURCE\n", argv[0]);
        return 2;
    }
    const std::unique_ptr<std::FILE, FileClose> file(std::fopen(argv[1], "rb"));
    const std::unique_ptr<spng_ctx, ContextFree> context(spng_ctx_new(0));
    if (!file || !context) return 1;
    spng_set_png_file(context.get(), file.get());
    spng_ihdr ihdr{};
    if (spng_get_ihdr(context.get(), &ihdr) != 0) return 1;
    if (spng_decode_image(context.get(), nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE) != 0) {
        return 1;
    }
    std::vector<unsigned char> row(std::size_t{ihdr.width} * 4);
    int result = 0;
    do {
        result = spng_decode_row(context.get(), row.data(), row.size());
    } while (result == 0);
    return result == SPNG_EOI ? 0 : 1;
}
