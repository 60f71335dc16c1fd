#include "engine/assets/ResourceDecoders.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

// The implementations live in libstb; these are the declarations only.
#include <stb_image.h>
#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

[[noreturn]] void Refuse(const std::string& fileName, std::string_view kind, std::string_view what) {
    throw InvalidArgumentError(Str(kind, " '", fileName, "': ", what));
}

std::uint32_t ReadU32(const unsigned char* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}
std::uint16_t ReadU16(const unsigned char* at) {
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

std::int16_t FloatToSample(float value) {
    if (!(value == value)) return 0;  // NaN
    const float scaled = std::round(std::clamp(value, -1.f, 1.f) * 32767.f);
    return static_cast<std::int16_t>(scaled);
}

}  // namespace

std::shared_ptr<TextAsset> DecodeText(const std::string&, std::string bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
    return std::make_shared<TextAsset>(std::move(bytes));
}

std::shared_ptr<ImageAsset> DecodeImage(const std::string& fileName, const std::string& bytes) {
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        Refuse(fileName, "image", "the file is too large");
    }
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                            static_cast<int>(bytes.size()), &width, &height,
                                            &channels, 4);
    if (!pixels) Refuse(fileName, "image", Str("cannot decode (", stbi_failure_reason(), ")"));
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    std::vector<std::uint8_t> data(pixels, pixels + size);
    stbi_image_free(pixels);
    return std::make_shared<ImageAsset>(width, height, std::move(data));
}

std::shared_ptr<AudioClipData> DecodeWav(const std::string& fileName, const std::string& bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        Refuse(fileName, "audio clip", "not a RIFF WAVE file");
    }
    enum Format : std::uint16_t { kPcm = 1, kFloat = 3, kExtensible = 0xFFFE };
    std::uint16_t format = 0, channels = 0, bits = 0;
    std::uint32_t rate = 0;
    const unsigned char* samples = nullptr;
    std::size_t samplesSize = 0;
    bool haveFormat = false;
    // Chunks are padded to even sizes; a truncated last data chunk is read as far as it goes.
    for (std::size_t at = 12; at + 8 <= size;) {
        const unsigned char* chunk = data + at;
        const std::size_t chunkSize = ReadU32(chunk + 4);
        const std::size_t available = std::min(chunkSize, size - at - 8);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (available < 16) Refuse(fileName, "audio clip", "the format chunk is too short");
            format = ReadU16(chunk + 8);
            channels = ReadU16(chunk + 10);
            rate = ReadU32(chunk + 12);
            bits = ReadU16(chunk + 22);
            if (format == kExtensible) {
                if (available < 40) Refuse(fileName, "audio clip", "the extensible format chunk is too short");
                format = ReadU16(chunk + 8 + 24);  // first two bytes of the sub-format GUID
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            samples = chunk + 8;
            samplesSize = available;
        }
        if (chunkSize > size - at - 8) break;
        at += 8 + chunkSize + (chunkSize & 1);
    }
    if (!haveFormat) Refuse(fileName, "audio clip", "no format chunk");
    if (!samples) Refuse(fileName, "audio clip", "no data chunk");
    if (channels == 0 || channels > 8) Refuse(fileName, "audio clip", Str("unsupported channel count ", channels));
    if (rate == 0 || rate > 384000) Refuse(fileName, "audio clip", Str("unsupported sample rate ", rate));
    const bool isFloat = format == kFloat && bits == 32;
    const bool isPcm = format == kPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    if (!isFloat && !isPcm) {
        Refuse(fileName, "audio clip", Str("unsupported sample format ", format, " with ", bits, " bits"));
    }
    const std::size_t bytesPerSample = bits / 8u;
    const std::size_t frames = samplesSize / (bytesPerSample * channels);
    std::vector<std::int16_t> out(frames * channels);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const unsigned char* s = samples + i * bytesPerSample;
        switch (bits) {
            case 8: out[i] = static_cast<std::int16_t>((s[0] - 128) * 256); break;
            case 16: out[i] = static_cast<std::int16_t>(ReadU16(s)); break;
            case 24: out[i] = static_cast<std::int16_t>(s[1] | s[2] << 8); break;
            default:
                if (isFloat) {
                    float value;
                    const std::uint32_t raw = ReadU32(s);
                    std::memcpy(&value, &raw, sizeof value);
                    out[i] = FloatToSample(value);
                } else {
                    out[i] = static_cast<std::int16_t>(ReadU32(s) >> 16);
                }
        }
    }
    return StreamedOrWhole(channels, static_cast<int>(rate), std::move(out));
}

std::string EncodeWav(int channels, int sampleRate, const std::vector<std::int16_t>& samples) {
    if (channels < 1 || channels > 8 || sampleRate < 1 || sampleRate > 384000 ||
        samples.size() % static_cast<std::size_t>(channels) != 0) {
        throw InvalidArgumentError(Str("EncodeWav: ", samples.size(), " samples in ", channels, " channels at ",
                                       sampleRate, " Hz is not a clip that can be written"));
    }
    std::string bytes;
    auto u32 = [&](std::uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((v >> shift) & 0xFF));
    };
    auto u16 = [&](std::uint16_t v) {
        bytes.push_back(static_cast<char>(v & 0xFF));
        bytes.push_back(static_cast<char>(v >> 8));
    };
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    const auto rate = static_cast<std::uint32_t>(sampleRate);
    const auto blockAlign = static_cast<std::uint16_t>(channels * 2);
    bytes += "RIFF";
    u32(36 + dataBytes);
    bytes += "WAVEfmt ";
    u32(16);
    u16(1);  // integer PCM
    u16(static_cast<std::uint16_t>(channels));
    u32(rate);
    u32(rate * blockAlign);
    u16(blockAlign);
    u16(16);
    bytes += "data";
    u32(dataBytes);
    for (const std::int16_t sample : samples) u16(static_cast<std::uint16_t>(sample));
    return bytes;
}

namespace {

// Samples held in memory, read out in pieces.
class SampleStream final : public AudioStream {
public:
    SampleStream(std::shared_ptr<const std::vector<std::int16_t>> samples, int channels)
        : _samples(std::move(samples)), _channels(static_cast<std::size_t>(channels)) {}
    std::size_t Read(std::span<std::int16_t> out) override {
        const std::size_t count = std::min(out.size() / _channels * _channels, _samples->size() - _at);
        std::copy_n(_samples->begin() + static_cast<std::ptrdiff_t>(_at), count, out.begin());
        _at += count;
        return count / _channels;
    }
    void Seek(std::size_t frame) override { _at = std::min(frame * _channels, _samples->size()); }

private:
    std::shared_ptr<const std::vector<std::int16_t>> _samples;
    std::size_t _channels;
    std::size_t _at = 0;
};

// An Ogg Vorbis file decoded as it plays, from its bytes in memory.
class VorbisStream final : public AudioStream {
public:
    VorbisStream(std::shared_ptr<const std::string> bytes, stb_vorbis* decoder, int channels)
        : _bytes(std::move(bytes)), _decoder(decoder), _channels(channels) {}
    ~VorbisStream() override { stb_vorbis_close(_decoder); }
    VorbisStream(const VorbisStream&) = delete;
    VorbisStream& operator=(const VorbisStream&) = delete;
    std::size_t Read(std::span<std::int16_t> out) override {
        const int frames = stb_vorbis_get_samples_short_interleaved(_decoder, _channels, out.data(),
                                                                    static_cast<int>(out.size()));
        return frames > 0 ? static_cast<std::size_t>(frames) : 0;
    }
    void Seek(std::size_t frame) override { stb_vorbis_seek(_decoder, static_cast<unsigned>(frame)); }

private:
    std::shared_ptr<const std::string> _bytes;  // the decoder reads from them
    stb_vorbis* _decoder;
    int _channels;
};

stb_vorbis* OpenVorbis(const std::string& bytes) {
    int error = 0;
    return stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()), &error, nullptr);
}

bool IsLong(std::size_t frames, int rate) {
    return static_cast<double>(frames) > static_cast<double>(AudioClipData::kStreamAboveSeconds) * rate;
}

}  // namespace

std::shared_ptr<AudioClipData> StreamedOrWhole(int channels, int rate, std::vector<std::int16_t> samples) {
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    if (!IsLong(frames, rate)) return std::make_shared<AudioClipData>(channels, rate, std::move(samples));
    auto shared = std::make_shared<const std::vector<std::int16_t>>(std::move(samples));
    return std::make_shared<AudioClipData>(channels, rate, frames, [shared, channels] {
        return std::make_unique<SampleStream>(shared, channels);
    });
}

std::shared_ptr<AudioClipData> DecodeOgg(const std::string& fileName, std::string bytes) {
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        Refuse(fileName, "audio clip", "the file is too large");
    }
    // Long music stays encoded and is decoded while it plays.
    if (stb_vorbis* probe = OpenVorbis(bytes)) {
        const stb_vorbis_info info = stb_vorbis_get_info(probe);
        const std::size_t frames = stb_vorbis_stream_length_in_samples(probe);
        stb_vorbis_close(probe);
        if (info.channels > 0 && info.sample_rate > 0 && IsLong(frames, static_cast<int>(info.sample_rate))) {
            auto shared = std::make_shared<const std::string>(std::move(bytes));
            const int channels = info.channels;
            return std::make_shared<AudioClipData>(
                channels, static_cast<int>(info.sample_rate), frames, [shared, channels]() -> std::unique_ptr<AudioStream> {
                    stb_vorbis* decoder = OpenVorbis(*shared);
                    if (!decoder) return nullptr;
                    return std::make_unique<VorbisStream>(shared, decoder, channels);
                });
        }
    }
    int channels = 0, rate = 0;
    short* output = nullptr;
    const int frames = stb_vorbis_decode_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                static_cast<int>(bytes.size()), &channels, &rate,
                                                &output);
    if (frames < 0 || !output || channels <= 0) {
        std::free(output);
        Refuse(fileName, "audio clip", "not a readable Ogg Vorbis stream");
    }
    const std::size_t count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
    std::vector<std::int16_t> samples(output, output + count);
    std::free(output);
    return std::make_shared<AudioClipData>(channels, rate, std::move(samples));
}

}  // namespace engine
