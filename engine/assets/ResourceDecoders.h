#pragma once
// The built-in decoders behind the resource loaders. Each takes the resource path with its
// extension (for messages) and the file's bytes, and returns the asset or throws
// InvalidArgumentError with one line naming the file and what is wrong. They touch no shared
// state, so asynchronous loads run them on worker threads.
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Resources.h"

namespace engine {

// UTF-8 text; a leading byte-order mark is dropped.
[[nodiscard]] std::shared_ptr<TextAsset> DecodeText(const std::string& fileName, std::string bytes);
// PNG, JPEG and the other formats stb_image reads, as RGBA8 rows top first.
[[nodiscard]] std::shared_ptr<ImageAsset> DecodeImage(const std::string& fileName,
                                                      const std::string& bytes);
// RIFF WAVE: integer PCM of 8, 16, 24 or 32 bits or 32-bit float, plain or extensible; converted
// to 16-bit samples (a long clip is then streamed from them).
[[nodiscard]] std::shared_ptr<AudioClipData> DecodeWav(const std::string& fileName,
                                                       const std::string& bytes);
// The 16-bit integer PCM RIFF WAVE file of interleaved `samples` (what DecodeWav reads back).
// InvalidArgumentError for a channel count outside 1..8, a rate outside 1..384000 Hz, or a
// sample count that is not whole frames.
[[nodiscard]] std::string EncodeWav(int channels, int sampleRate,
                                    const std::vector<std::int16_t>& samples);
// Ogg Vorbis (libvorbisfile), mono or stereo; a long clip keeps the bytes and is decoded while it
// plays. A damaged file is refused naming what is wrong (headers, a link, data that decodes past
// the length its pages give).
[[nodiscard]] std::shared_ptr<AudioClipData> DecodeOgg(const std::string& fileName,
                                                       std::string bytes);
// The clip of `samples`: held whole, or streamed from them when it is long
// (AudioClipData::kStreamAboveSeconds).
[[nodiscard]] std::shared_ptr<AudioClipData> StreamedOrWhole(int channels, int rate,
                                                             std::vector<std::int16_t> samples);

}  // namespace engine
