#pragma once
// Fuzz entry points for the readers of outside data, shared by the libFuzzer targets and the
// corpus test that runs in every CI build.
#include <string>
#include <string_view>

namespace assets_test {

// Feeds `input` to the data-file readers as a template, a scene and a settings asset, cleans up,
// and checks what must hold for any input: no crash, a refusal is one error line, nothing is left
// in the template store, and an accepted document writes out and reads back to the same text.
// Returns "" or the broken rule; `templateAccepted` tells whether it read as a template.
[[nodiscard]] std::string FuzzDataFile(std::string_view input, bool* templateAccepted = nullptr);

// Feeds `input` to the WAV and Ogg decoders: each either refuses it with one line naming the file
// or gives a clip whose sample count is a whole number of frames; a streamed clip is played
// through and from halfway, never past its length. Returns "" or the broken rule.
[[nodiscard]] std::string FuzzAudioClip(std::string_view input);

}  // namespace assets_test
