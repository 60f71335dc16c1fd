// libFuzzer target for the WAV and Ogg decoders (built with clang only):
//   build/<dir>/tests/assets/fuzz_audio_clip -max_len=65536 [corpus directory]
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tests/assets/AssetsFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string broken =
        assets_test::FuzzAudioClip(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!broken.empty()) {
        std::fprintf(stderr, "fuzz_audio_clip: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
