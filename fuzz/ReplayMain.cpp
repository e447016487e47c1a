// Replays every file of a corpus folder through a fuzz target, so the corpus
// runs as a normal test without libFuzzer. Every target is linked in under
// its own name; the first argument picks one. A target that leaves another
// working folder than it found fails the replay: under libFuzzer the corpus
// folders after it, often named relative to the start, would not be read.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define FUZZ_TARGET(name) extern "C" int name##_TestOneInput(const uint8_t* data, size_t size);
#include "FuzzTargets.inc"
#undef FUZZ_TARGET

namespace {

struct Target {
    const char* name;
    int (*testOneInput)(const uint8_t* data, size_t size);
};

#define FUZZ_TARGET(name) {#name, &name##_TestOneInput},
const Target kTargets[] = {
#include "FuzzTargets.inc"
};
#undef FUZZ_TARGET

} // namespace

int main(int argc, char** argv)
{
    int (*LLVMFuzzerTestOneInput)(const uint8_t*, size_t) = nullptr;
    for (const Target& target : kTargets) {
        if (argc > 1 && std::strcmp(argv[1], target.name) == 0)
            LLVMFuzzerTestOneInput = target.testOneInput;
    }
    if (LLVMFuzzerTestOneInput == nullptr) {
        std::fprintf(stderr, "usage: %s TARGET [CORPUS-FOLDER...]; targets:", argv[0]);
        for (const Target& target : kTargets)
            std::fprintf(stderr, " %s", target.name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    std::error_code startError;
    const std::filesystem::path start = std::filesystem::current_path(startError);
    // Runs one input; false when the target moved the working folder.
    const auto run = [&](const std::vector<uint8_t>& bytes, const std::string& what) {
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        std::error_code ec;
        const std::filesystem::path now = std::filesystem::current_path(ec);
        if (startError || ec || now != start) {
            std::fprintf(stderr, "%s: %s left the working folder at %s (it was %s)\n", argv[1], what.c_str(),
                         now.c_str(), start.c_str());
            return false;
        }
        return true;
    };
    int count = 0;
    for (int i = 2; i < argc; ++i) {
        std::filesystem::path root(argv[i]);
        std::error_code ec;
        if (!std::filesystem::exists(root, ec))
            continue;
        for (auto& entry : std::filesystem::recursive_directory_iterator(root, ec)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (!run(bytes, entry.path().string()))
                return 1;
            ++count;
        }
    }
    // Always exercise the empty input too.
    if (!run({}, "the empty input"))
        return 1;
    std::printf("replayed %d inputs\n", count + 1);
    return 0;
}
