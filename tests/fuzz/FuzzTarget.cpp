// A libFuzzer target: one build of this file per entry point, named by FUZZ_ENTRY (see
// CMakeLists.txt here). A broken rule aborts with its description, so libFuzzer keeps the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tests/Puzzle/LevelBoardFuzz.h"
#include "tests/assets/AssetsFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string broken =
        FUZZ_ENTRY(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!broken.empty()) {
        std::fprintf(stderr, "%s: %s\n", FUZZ_NAME, broken.c_str());
        std::abort();
    }
    return 0;
}
