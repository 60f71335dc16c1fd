// libFuzzer target for the data-file readers (built with clang only):
//   build/<dir>/tests/assets/fuzz_data_file -max_len=4096 [corpus directory]
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tests/assets/AssetsFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string broken =
        assets_test::FuzzDataFile(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!broken.empty()) {
        std::fprintf(stderr, "fuzz_data_file: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
