#pragma once
// Audio clips are the decoded audio resources (".wav", ".ogg") that Resources loads: interleaved
// 16-bit samples, mono or stereo, with their length in seconds (lengthSeconds()). Audio sources
// play them; the audio system uploads each clip to the mixer once and shares it between sources.
#include "engine/assets/Resources.h"

namespace engine {

using AudioClip = AudioClipData;

}  // namespace engine
