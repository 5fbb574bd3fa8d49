// Runs the fuzz target over every file of the folders (or files) named on the
// command line, without libFuzzer, so that every input that ever broke the
// conversion is checked again by an ordinary test in every build.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> InputsOf(const fs::path& path) {
    std::vector<fs::path> inputs;
    if (fs::is_directory(path)) {
        for (const auto& entry : fs::recursive_directory_iterator(path)) {
            if (entry.is_regular_file()) inputs.push_back(entry.path());
        }
    } else {
        inputs.push_back(path);
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t runs = 0;
    for (int a = 1; a < argc; ++a) {
        const fs::path path = fs::u8path(argv[a]);
        if (!fs::exists(path)) {
            std::cerr << "no such corpus: " << argv[a] << "\n";
            return 1;
        }
        for (const fs::path& input : InputsOf(path)) {
            std::ifstream in(input, std::ios::binary);
            const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            if (!in.eof() && in.fail()) {
                std::cerr << "cannot read " << input.u8string() << "\n";
                return 1;
            }
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++runs;
        }
    }
    if (runs == 0) {
        std::cerr << "no inputs\n";
        return 1;
    }
    std::cout << runs << " inputs replayed\n";
    return 0;
}
