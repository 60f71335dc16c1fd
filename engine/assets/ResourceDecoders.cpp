/*
 * Turns the bytes of resource files into assets: text, images as four bytes per pixel, and audio
 * clips as interleaved 16-bit samples, which can also be written out as WAV. Image and audio bytes
 * that cannot be used end in an InvalidArgumentError naming the file. WAV samples are converted in
 * one pass, while Ogg Vorbis goes through VorbisFile, which must be opened before it is read. Both
 * then split by length: a short clip holds its samples, a long one a function that makes streams,
 * which share the clip's data and keep their own positions.
 */
#include "engine/assets/ResourceDecoders.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <span>

// The implementations live in libstb; these are the declarations only.
#include <stb_image.h>
#include <vorbis/vorbisfile.h>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

[[noreturn]] void Refuse(const std::string& fileName, std::string_view kind,
                         std::string_view what) {
    throw InvalidArgumentError(Str(kind, " '", fileName, "': ", what));
}

std::uint32_t ReadU32(const unsigned char* at) {
    // Built byte by byte, so neither the alignment of the address nor the byte order of the
    // machine matters. Widening before the shift matters for the top byte: from 128 up, shifted by
    // 24, it would not fit an int. The bytes 44 AC 00 00 give 44100.
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}
std::uint16_t ReadU16(const unsigned char* at) {
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

// The mixer plays mono and stereo only; a clip of any other layout would play wrong.
bool IsPlayableFormat(long channels, long rate) {
    return channels >= 1 && channels <= 2 && rate >= 1 && rate <= 384000;
}
std::string UnplayableFormatText(long channels, long rate) {
    return Str(channels, " channels at ", rate, " Hz (mono or stereo at 1 to 384000 Hz is played)");
}

std::int16_t FloatToSample(float value) {
    // Has to come before the clamp, which passes NaN through; converting NaN to an integer is
    // undefined.
    if (!(value == value)) return 0;  // NaN
    // Clamping first keeps the result in range: 1 gives 32767, -1 gives -32767 and 0.5 gives
    // 16384.
    const float scaled = std::round(std::clamp(value, -1.f, 1.f) * 32767.f);
    return static_cast<std::int16_t>(scaled);
}

}  // namespace

std::shared_ptr<TextAsset> DecodeText(const std::string&, std::string bytes) {
    // A UTF-8 byte order mark is dropped, or it would become the first character of the text.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
    return std::make_shared<TextAsset>(std::move(bytes));
}

std::shared_ptr<ImageAsset> DecodeImage(const std::string& fileName, const std::string& bytes) {
    // The library takes the length as an int, so a larger size would not survive the cast below.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        Refuse(fileName, "image", "the file is too large");
    }
    int width = 0, height = 0, channels = 0;
    // The final 4 asks for four channels whatever the file holds; `channels` receives the file's
    // own count and is not used.
    stbi_uc* pixels =
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                              static_cast<int>(bytes.size()), &width, &height, &channels, 4);
    if (!pixels) Refuse(fileName, "image", Str("cannot decode (", stbi_failure_reason(), ")"));
    // Widened before multiplying, since the product of two large int sides would overflow.
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    // The pixels belong to the library, so they are copied and then given back through its own
    // free function.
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
        // A chunk is a four-byte name, a four-byte size and the body. The loop condition has made
        // sure that the first eight bytes are there, so the subtraction for `available` cannot
        // wrap.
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
                if (available < 40)
                    Refuse(fileName, "audio clip", "the extensible format chunk is too short");
                format = ReadU16(chunk + 8 + 24);  // first two bytes of the sub-format GUID
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            samples = chunk + 8;
            samplesSize = available;
        }
        if (chunkSize > size - at - 8) break;
        // The pad byte is not part of the stored size: a chunk of 5 bytes moves on by 8 + 5 + 1 =
        // 14.
        at += 8 + chunkSize + (chunkSize & 1);
    }
    // Checked after the walk, because the two chunks are accepted in either order.
    if (!haveFormat) Refuse(fileName, "audio clip", "no format chunk");
    if (!samples) Refuse(fileName, "audio clip", "no data chunk");
    if (!IsPlayableFormat(channels, rate))
        Refuse(fileName, "audio clip", UnplayableFormatText(channels, rate));
    const bool isFloat = format == kFloat && bits == 32;
    const bool isPcm = format == kPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    if (!isFloat && !isPcm) {
        Refuse(fileName, "audio clip",
               Str("unsupported sample format ", format, " with ", bits, " bits"));
    }
    const std::size_t bytesPerSample = bits / 8u;
    // Rounds down, so an incomplete last frame is dropped: 10 bytes of 16-bit stereo are 10 / 4 =
    // 2 frames.
    const std::size_t frames = samplesSize / (bytesPerSample * channels);
    std::vector<std::int16_t> out(frames * channels);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const unsigned char* s = samples + i * bytesPerSample;
        switch (bits) {
            case 8:
                // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -32768 and 255
                // becomes 32512.
                out[i] = static_cast<std::int16_t>((s[0] - 128) * 256);
                break;
            case 16:
                out[i] = static_cast<std::int16_t>(ReadU16(s));
                break;
            case 24:
                // Keeps the upper two of the three bytes; the lowest, s[0], is below 16-bit
                // precision.
                out[i] = static_cast<std::int16_t>(s[1] | s[2] << 8);
                break;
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
    // Up to 8 channels can be written, although DecodeWav reads back no more than 2. The samples
    // have to make up whole frames.
    if (channels < 1 || channels > 8 || sampleRate < 1 || sampleRate > 384000 ||
        samples.size() % static_cast<std::size_t>(channels) != 0) {
        throw InvalidArgumentError(Str("EncodeWav: ", samples.size(), " samples in ", channels,
                                       " channels at ", sampleRate,
                                       " Hz is not a clip that can be written"));
    }
    std::string bytes;
    auto u32 = [&](std::uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<char>((v >> shift) & 0xFF));
    };
    auto u16 = [&](std::uint16_t v) {
        bytes.push_back(static_cast<char>(v & 0xFF));
        bytes.push_back(static_cast<char>(v >> 8));
    };
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    const auto rate = static_cast<std::uint32_t>(sampleRate);
    const auto blockAlign = static_cast<std::uint16_t>(channels * 2);
    bytes += "RIFF";
    // The RIFF size counts what follows it: 4 for WAVE, 24 for the format chunk, 8 for the data
    // chunk header, then the samples.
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
        // Whole frames, as many as fit and are left: room for 5 values in stereo takes 4. At the
        // end this is 0, which is how the caller sees it.
        const std::size_t count =
            std::min(out.size() / _channels * _channels, _samples->size() - _at);
        std::copy_n(_samples->begin() + static_cast<std::ptrdiff_t>(_at), count, out.begin());
        _at += count;
        return count / _channels;
    }
    // Stopping at the end keeps the subtraction in Read from wrapping.
    void Seek(std::size_t frame) override { _at = std::min(frame * _channels, _samples->size()); }

private:
    std::shared_ptr<const std::vector<std::int16_t>> _samples;
    std::size_t _channels;
    std::size_t _at = 0;
};

// True unless a page of a second logical stream (a chained or multiplexed file) appears.
// libvorbisfile leaks memory on damaged headers of a later link, and a clip is one stream, so
// such files are refused before the library sees them. Any "OggS" counts, as the library too
// looks for pages everywhere.
bool OneLogicalStream(const std::string& bytes) {
    // In an Ogg page header the serial number follows 4 bytes of "OggS", 1 of version, 1 of flags
    // and 8 of position: 14 in all.
    constexpr std::size_t kSerialAt = 14;
    std::optional<std::uint32_t> serial;
    for (std::size_t at = bytes.find("OggS");
         at != std::string::npos && at + kSerialAt + 4 <= bytes.size();
         at = bytes.find("OggS", at + 1)) {
        const std::uint32_t page =
            ReadU32(reinterpret_cast<const unsigned char*>(bytes.data()) + at + kSerialAt);
        if (serial && page != *serial) return false;
        serial = page;
    }
    return true;
}

// An Ogg Vorbis file of one logical stream read by libvorbisfile from its bytes in memory. The
// library reports damaged pages, headers and packets as (negative) error codes; this class adds
// the checks it leaves to its caller.
class VorbisFile {
public:
    // Codes of the checks made here, beside the library's own.
    static constexpr int kUnsupportedFormat = -1000;  // the mixer plays mono or stereo
    static constexpr int kManyStreams = -1001;

    explicit VorbisFile(std::shared_ptr<const std::string> bytes) : _bytes(std::move(bytes)) {}
    ~VorbisFile() {
        if (_open) ov_clear(&_file);  // a failed open has cleared itself
    }
    // The library keeps `this` as its data source, and a copy would clear the same decoder state a
    // second time.
    VorbisFile(const VorbisFile&) = delete;
    VorbisFile& operator=(const VorbisFile&) = delete;

    // 0, or a negative error code (ErrorText says what it means).
    int Open() {
        if (!OneLogicalStream(*_bytes)) return kManyStreams;
        // There is no close function, as the bytes are held by the shared pointer and nothing has
        // to be closed.
        const ov_callbacks callbacks{&ReadBytes, &SeekBytes, nullptr, &TellBytes};
        if (const int result = ov_open_callbacks(this, &_file, nullptr, 0, callbacks); result != 0)
            return result;
        // Set before the checks below, so that the destructor still clears the library's state
        // when one of them fails.
        _open = true;
        const vorbis_info* info = ov_info(&_file, -1);
        if (!info) return OV_EBADHEADER;
        _channels = info->channels;
        // Clamped before narrowing to int: a rate outside this range ends up as 0 or 1 << 30, both
        // of which IsPlayableFormat refuses, and cannot wrap into a playable one.
        _rate = static_cast<int>(std::clamp(info->rate, 0L, 1L << 30));
        return IsPlayableFormat(_channels, _rate) ? 0 : kUnsupportedFormat;
    }
    [[nodiscard]] int channels() const noexcept { return _channels; }
    [[nodiscard]] int rate() const noexcept { return _rate; }
    // The clip's length in frames as its last page says, or a negative error code.
    [[nodiscard]] std::int64_t frames() { return ov_pcm_total(&_file, -1); }

    // Fills `out` with interleaved 16-bit frames: the frames read (fewer only at the end), 0 at
    // the end, or a negative error code when nothing could be read.
    long Read(std::span<std::int16_t> out) {
        const std::size_t frameSize = static_cast<std::size_t>(_channels);
        const std::size_t wanted = out.size() / frameSize * frameSize;
        std::size_t filled = 0;
        while (filled < wanted) {
            // One call may give less than asked, hence the loop. The arguments 0, 2, 1 ask for
            // little-endian, two-byte, signed samples, and the result counts bytes.
            const long got = ov_read(&_file, reinterpret_cast<char*>(out.data() + filled),
                                     static_cast<int>((wanted - filled) * sizeof(std::int16_t)), 0,
                                     2, 1, nullptr);
            if (got == OV_HOLE) continue;  // a gap in the pages: play on after it
            if (got == 0) break;
            if (got < 0) return filled ? static_cast<long>(filled / frameSize) : got;
            filled += static_cast<std::size_t>(got) / sizeof(std::int16_t);
        }
        return static_cast<long>(filled / frameSize);
    }
    void Seek(std::size_t frame) { (void)ov_pcm_seek(&_file, static_cast<ogg_int64_t>(frame)); }

    [[nodiscard]] std::string ErrorText(long code) const {
        switch (code) {
            case OV_ENOTVORBIS:
                return "not an Ogg Vorbis stream";
            case OV_EVERSION:
                return "an unsupported Vorbis version";
            case OV_EBADHEADER:
                return "damaged Vorbis headers";
            case OV_EBADLINK:
                return "a damaged link in the stream";
            case OV_ENOSEEK:
                return "a stream that cannot be searched";
            case kUnsupportedFormat:
                return UnplayableFormatText(_channels, _rate);
            case kManyStreams:
                return "more than one logical stream (chained or multiplexed)";
            default:
                return Str("damaged Ogg Vorbis data (decoder error ", code, ")");
        }
    }

private:
    static std::size_t ReadBytes(void* into, std::size_t size, std::size_t count, void* self) {
        auto& file = *static_cast<VorbisFile*>(self);
        if (size == 0) return 0;
        // Follows fread: whole items are copied and their number returned, 0 at the end. The size
        // test above avoids a division by zero.
        const std::size_t given = std::min(count, (file._bytes->size() - file._at) / size) * size;
        std::memcpy(into, file._bytes->data() + file._at, given);
        file._at += given;
        return given / size;
    }
    static int SeekBytes(void* self, ogg_int64_t offset, int whence) {
        auto& file = *static_cast<VorbisFile*>(self);
        const auto size = static_cast<ogg_int64_t>(file._bytes->size());
        const ogg_int64_t base = whence == SEEK_SET   ? 0
                                 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(file._at)
                                                      : size;
        // Tested before adding, so a huge offset cannot overflow. The position right after the
        // last byte is allowed, as the library goes there to learn the size.
        if (offset < -base || offset > size - base) return -1;
        file._at = static_cast<std::size_t>(base + offset);
        return 0;
    }
    static long TellBytes(void* self) {
        return static_cast<long>(static_cast<VorbisFile*>(self)->_at);
    }

    std::shared_ptr<const std::string> _bytes;
    std::size_t _at = 0;
    OggVorbis_File _file{};
    bool _open = false;
    int _channels = 0;
    int _rate = 0;
};

// A long Ogg Vorbis clip decoded as it plays; damage met while playing ends it, and so does the
// clip's length, so that a damaged file never plays past it.
class VorbisStream final : public AudioStream {
public:
    VorbisStream(std::unique_ptr<VorbisFile> file, std::size_t frames)
        : _file(std::move(file)), _frames(frames) {}
    std::size_t Read(std::span<std::int16_t> out) override {
        const std::size_t channels = static_cast<std::size_t>(_file->channels());
        // Limited by the room and by what is left of the clip: room for 2048 frames with 100 left
        // asks for 100.
        const std::size_t wanted = std::min(out.size() / channels, _frames - _at);
        const long frames = _file->Read(out.first(wanted * channels));
        // An error code becomes 0 frames, the same answer as the end of the clip.
        const std::size_t read = frames > 0 ? static_cast<std::size_t>(frames) : 0;
        _at += read;
        return read;
    }
    void Seek(std::size_t frame) override {
        // `_at` and the decoder move together; the limit keeps `_frames - _at` from going below
        // zero.
        _at = std::min(frame, _frames);
        _file->Seek(_at);
    }

private:
    std::unique_ptr<VorbisFile> _file;
    std::size_t _frames;
    std::size_t _at = 0;
};

bool IsLong(std::size_t frames, int rate) {
    return static_cast<double>(frames) >
           static_cast<double>(AudioClipData::kStreamAboveSeconds) * rate;
}

}  // namespace

std::shared_ptr<AudioClipData> StreamedOrWhole(int channels, int rate,
                                               std::vector<std::int16_t> samples) {
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    if (!IsLong(frames, rate))
        return std::make_shared<AudioClipData>(channels, rate, std::move(samples));
    // The function below holds a share of the samples and passes one to each stream, so they live
    // as long as the clip or a stream needs them.
    auto shared = std::make_shared<const std::vector<std::int16_t>>(std::move(samples));
    return std::make_shared<AudioClipData>(channels, rate, frames, [shared, channels] {
        return std::make_unique<SampleStream>(shared, channels);
    });
}

std::shared_ptr<AudioClipData> DecodeOgg(const std::string& fileName, std::string bytes) {
    // Shared because a long clip's streams go on reading the encoded bytes after this function
    // returns.
    auto shared = std::make_shared<const std::string>(std::move(bytes));
    auto file = std::make_unique<VorbisFile>(shared);
    if (const int error = file->Open(); error != 0)
        Refuse(fileName, "audio clip", file->ErrorText(error));
    const int channels = file->channels(), rate = file->rate();
    const std::int64_t length = file->frames();
    // Has to precede the cast to an unsigned type, where a negative code would become an enormous
    // length.
    if (length < 0) Refuse(fileName, "audio clip", file->ErrorText(length));
    const auto frames = static_cast<std::size_t>(length);
    // Long music stays encoded and is decoded while it plays.
    if (IsLong(frames, rate)) {
        // `file` has served to check and measure the clip and ends here. Each stream opens the
        // bytes again with a decoder of its own, so several can play at different positions.
        return std::make_shared<AudioClipData>(
            channels, rate, frames, [shared, frames]() -> std::unique_ptr<AudioStream> {
                auto stream = std::make_unique<VorbisFile>(shared);
                if (stream->Open() != 0) return nullptr;
                return std::make_unique<VorbisStream>(std::move(stream), frames);
            });
    }
    // A short clip is decoded whole, up to the length its pages give: a damaged file that decodes
    // to more is refused rather than allowed to fill memory.
    const std::size_t frameSize = static_cast<std::size_t>(channels);
    std::vector<std::int16_t> samples;
    std::vector<std::int16_t> block(4096 * frameSize);
    for (long got; (got = file->Read(block)) != 0;) {
        if (got < 0) Refuse(fileName, "audio clip", file->ErrorText(got));
        const std::size_t count = static_cast<std::size_t>(got) * frameSize;
        // Tested before the block is added, so `samples` never outgrows the stated length. A
        // stream that ends early is accepted with what it gave.
        if (samples.size() + count > frames * frameSize) {
            Refuse(fileName, "audio clip", "the stream holds more sound than its length says");
        }
        samples.insert(samples.end(), block.begin(),
                       block.begin() + static_cast<std::ptrdiff_t>(count));
    }
    if (samples.empty()) Refuse(fileName, "audio clip", "the Ogg Vorbis stream holds no sound");
    return std::make_shared<AudioClipData>(channels, rate, std::move(samples));
}

}  // namespace engine
