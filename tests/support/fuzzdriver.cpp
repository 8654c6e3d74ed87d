// Without libFuzzer: runs every file named on the command line, or every
// file of a named folder, through the fuzz entry point once.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
// Weak, so a fuzz target without an initializer still links; the symbol's address is then null,
// which main() tests before calling it.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

int main(int argc, char **argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p)) {
            // Takes the folder's own regular files only; subfolders are not entered.
            for (const auto &entry : std::filesystem::directory_iterator(p)) {
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            }
        } else {
            files.push_back(p);
        }
    }
    // No argument or an empty folder ends with exit code 1, so a run that replayed nothing cannot
    // pass.
    if (files.empty()) {
        std::fprintf(stderr, "no corpus files\n");
        return 1;
    }
    for (const auto &f : files) {
        std::ifstream in(f, std::ios::binary);
        const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        // An empty file arrives as size 0, and data() may then be null.
        LLVMFuzzerTestOneInput(data.data(), data.size());
    }
    std::printf("%zu corpus files replayed\n", files.size());
    return 0;
}
