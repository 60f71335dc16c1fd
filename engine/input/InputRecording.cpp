/*
 * Writes a recording as lines of text, reads it back and computes the pose hash by which two runs
 * are compared. The writer leaves out a frame length or screen size equal to the previous frame's,
 * so a frame line has its full meaning only after the lines before it; the reader carries the last
 * values forward to match. Reading goes strictly from top to bottom and throws at the first thing
 * that does not fit, so a caller gets a complete recording or none. Event letters, key escapes and
 * number formats each have a writing and a reading half that must change together.
 */
#include "engine/input/InputRecording.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <fstream>
#include <istream>
#include <optional>
#include <ostream>
#include <sstream>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace engine {
namespace {

// The first word of the header line; ReadHeader compares it before it looks at the version.
constexpr std::string_view kMagic = "morvane-input";

// ---- Hashing ----

class Fnv1a {
public:
    // Takes the word apart by shifting, low byte first, so the result does not depend on the
    // machine's byte order. FNV-1a needs the xor before the multiplication.
    void Add(std::uint32_t word) noexcept {
        for (int i = 0; i < 4; ++i) {
            _hash ^= (word >> (8 * i)) & 0xffu;
            _hash *= 1099511628211ull;
        }
    }
    // Hashes the bits and not the value: 0.0 and -0.0 compare equal as floats but hash
    // differently, so even the smallest drift between two runs shows.
    void Add(float value) noexcept { Add(std::bit_cast<std::uint32_t>(value)); }
    void Add(Vec3 v) noexcept {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
    void Add(Quat q) noexcept {
        Add(q.x);
        Add(q.y);
        Add(q.z);
        Add(q.w);
    }
    [[nodiscard]] std::uint64_t value() const noexcept { return _hash; }

private:
    std::uint64_t _hash = 14695981039346656037ull;
};

// Adds the object before its children, in a fixed order of fields. Changing the fields or their
// order changes the hashes, so recordings made before would be reported as different.
void HashTree(const SceneObject& object, Fnv1a& hash) {
    if (object.IsDestroyed()) return;
    const Transform& t = object.transform();
    hash.Add(object.activeSelf() ? 1u : 0u);
    hash.Add(t.localPosition());
    hash.Add(t.localRotation());
    hash.Add(t.localScale());
    // The child count puts the shape of the tree into the hash. Without it, A with child B
    // followed by a root C would feed the same sequence as A with children B and C; with it the
    // counts are 1, 0, 0 against 2, 0, 0.
    hash.Add(static_cast<std::uint32_t>(object.children().size()));
    for (const auto& child : object.children()) HashTree(*child, hash);
}

// ---- Writing ----

template <class T>
void PutNumber(std::ostream& out, T value) {
    char buffer[64];
    // Without a format or precision, to_chars gives the shortest text that reads back to the same
    // value, and it ignores the locale, so a decimal comma cannot collide with the commas between
    // event fields.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)error;  // the buffer holds any number
    out.write(buffer, end - buffer);
}

// Fills the buffer from the right and keeps leading zeros: 0x2a with 4 digits gives 002a. The
// digits must not exceed 16, the buffer's size; bits above them are dropped.
void PutHex(std::ostream& out, std::uint64_t value, int digits) {
    char buffer[16];
    for (int i = digits - 1; i >= 0; --i, value >>= 4) buffer[i] = "0123456789abcdef"[value & 0xf];
    out.write(buffer, digits);
}

// Keys are the program's own, but a space or a line break would end the entry early.
std::string EscapeKey(std::string_view key) {
    std::string out;
    for (const char c : key) {
        // The percent sign is escaped too, or a key that contains one could not be read back
        // unambiguously. "Sound On" becomes "Sound%20On" and "50%" becomes "50%25". The cast keeps
        // bytes from 0x80 up, negative where char is signed, from counting as control characters.
        if (c == '%' || static_cast<unsigned char>(c) <= ' ') {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", static_cast<unsigned char>(c));
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

// Reader::Event holds the reverse mapping. Key down and key up differ only in the letter's case.
char EventLetter(InputEventKind kind) {
    switch (kind) {
        case InputEventKind::PointerDown:
            return 'd';
        case InputEventKind::PointerMove:
            return 'm';
        case InputEventKind::PointerUp:
            return 'u';
        case InputEventKind::KeyDown:
            return 'k';
        case InputEventKind::KeyUp:
            return 'K';
        case InputEventKind::Text:
            return 'c';
    }
    // Reached only by a value outside the enumerators; Reader::Event rejects this letter.
    return '?';
}

// ---- Reading ----

class Reader {
public:
    // Keeps a reference to the stream, which must outlive the reader, but its own copy of the name
    // for the error messages.
    Reader(std::istream& in, std::string_view name) : _in(in), _name(name) {}

    InputRecording Read() {
        InputRecording recording;
        ReadHeader(recording);
        ReadFrames(recording);
        return recording;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw InvalidArgumentError(Str("input recording '", _name, "': line ", _line, ": ", what));
    }
    // For input that ends too early, where _line is the last line that was read; Fail is for a
    // line that is there but wrong.
    [[noreturn]] void Truncated(const std::string& what) const {
        throw InvalidArgumentError(
            Str("input recording '", _name, "': truncated after line ", _line, ": ", what));
    }

    // Returns false only when nothing is left to read. Each call overwrites _text, so views that
    // Split made from the line before must not be used afterwards.
    bool Next() {
        if (!std::getline(_in, _text)) return false;
        ++_line;
        // Every line is written whole with its line break: one without it was cut off.
        if (_in.eof()) {
            throw InvalidArgumentError(Str("input recording '", _name, "': truncated in line ",
                                           _line, ": the line is cut short"));
        }
        // Accepts a file whose line breaks were converted to CR LF.
        if (!_text.empty() && _text.back() == '\r') _text.pop_back();
        return true;
    }

    // The token must be a number from its first to its last character: "12x" fails because parsing
    // stops at the x, and a value too large for T fails through the error code. The base applies
    // to integers only.
    template <class T>
    T Number(std::string_view token, std::string_view what, int base = 10) const {
        T value{};
        std::from_chars_result result{};
        if constexpr (std::is_floating_point_v<T>) {
            result = std::from_chars(token.data(), token.data() + token.size(), value);
        } else {
            result = std::from_chars(token.data(), token.data() + token.size(), value, base);
        }
        if (token.empty() || result.ec != std::errc{} ||
            result.ptr != token.data() + token.size()) {
            Fail(Str("bad number '", token, "' in ", what));
        }
        return value;
    }

    // Treats a run of spaces as one separator and yields no empty tokens, which is why callers may
    // read token[0] unchecked. The tokens are views into the given text.
    static std::vector<std::string_view> Split(std::string_view text) {
        std::vector<std::string_view> tokens;
        std::size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && text[i] == ' ') ++i;
            const std::size_t start = i;
            while (i < text.size() && text[i] != ' ') ++i;
            if (i > start) tokens.push_back(text.substr(start, i - start));
        }
        return tokens;
    }

    // Reverses EscapeKey. Each percent sign must be followed by two characters that parse as hex
    // digits.
    std::string UnescapeKey(std::string_view key) const {
        std::string out;
        for (std::size_t i = 0; i < key.size(); ++i) {
            if (key[i] != '%') {
                out += key[i];
                continue;
            }
            // Both digits must lie inside the key: in "ab%2" the sign is at index 2 and 2 + 2
            // reaches the size of 4, so it fails.
            if (i + 2 >= key.size()) Fail(Str("bad escape in the key '", key, "'"));
            out += static_cast<char>(Number<unsigned>(key.substr(i + 1, 2), "a key's escape", 16));
            i += 2;
        }
        return out;
    }

    void ReadHeader(InputRecording& recording) {
        if (!Next()) Truncated("the file is empty");
        const auto first = Split(_text);
        if (first.size() != 2 || first[0] != kMagic) {
            Fail(Str("not an input recording (expected '", kMagic, " <version>')"));
        }
        // Checked before anything else is parsed, so a file of another version is reported as such
        // and not as a malformed entry.
        const int version = Number<int>(first[1], "the version");
        if (version != InputRecording::kVersion) {
            Fail(Str("version ", version, ", but this build reads version ",
                     InputRecording::kVersion));
        }
        // Seed and setting lines may come in any order before "frames". The flag is needed because
        // 0 is a valid seed and cannot stand for a missing one.
        bool seeded = false;
        while (true) {
            if (!Next()) Truncated("the header has no 'frames' line");
            const auto tokens = Split(_text);
            if (tokens.size() == 1 && tokens[0] == "frames") break;
            if (tokens.size() == 2 && tokens[0] == "seed") {
                recording.seed = Number<std::uint64_t>(tokens[1], "the seed");
                seeded = true;
            } else if (tokens.size() == 3 && tokens[0] == "setting") {
                recording.settings.emplace_back(UnescapeKey(tokens[1]),
                                                Number<std::int32_t>(tokens[2], "a setting"));
            } else {
                Fail(Str("unknown header entry '", _text, "'"));
            }
        }
        if (!seeded) Fail("the header names no seed");
    }

    // Parses one entry of a frame line. The token must not be empty.
    InputEvent Event(std::string_view token) const {
        const char letter = token[0];
        const std::string_view body = token.substr(1);
        if (letter == 'k' || letter == 'K') {
            return {letter == 'k' ? InputEventKind::KeyDown : InputEventKind::KeyUp,
                    Number<int>(body, "a key event")};
        }
        if (letter == 'c') return {InputEventKind::Text, Number<int>(body, "a typed character")};
        InputEventKind kind;
        switch (letter) {
            case 'd':
                kind = InputEventKind::PointerDown;
                break;
            case 'm':
                kind = InputEventKind::PointerMove;
                break;
            case 'u':
                kind = InputEventKind::PointerUp;
                break;
            default:
                Fail(Str("unknown entry '", token, "'"));
        }
        // When the first comma is missing, the second search starts at npos and finds nothing
        // either. For "d1,270.5,300" the body is "1,270.5,300" with a = 1 and b = 7, which gives
        // id 1, x 270.5 and y 300. A third comma would end up in y and fail there as a bad number.
        const std::size_t a = body.find(','),
                          b = body.find(',', a == std::string_view::npos ? a : a + 1);
        if (a == std::string_view::npos || b == std::string_view::npos) {
            Fail(Str("the pointer event '", token, "' needs an id, x and y"));
        }
        const auto what = Str("the pointer event '", token, "'");
        return {kind,
                Number<int>(body.substr(0, a), what),
                {Number<float>(body.substr(a + 1, b - a - 1), what),
                 Number<float>(body.substr(b + 1), what)}};
    }

    void ReadFrames(InputRecording& recording) {
        // These live outside the loop because a line names them only when they change; a frame
        // without them takes the values of the frame before.
        float delta = 0;
        IVec2 screen{0, 0};
        while (true) {
            if (!Next()) {
                Truncated(
                    Str("no end line; the recording stops after frame ", recording.frames.size()));
            }
            const auto tokens = Split(_text);
            if (tokens.empty()) Fail("empty line where a frame was expected");
            // A pose hash has 8 digits, so this word cannot be mistaken for one.
            if (tokens[0] == "end") return ReadEnd(recording, tokens);
            if (tokens[0].size() != 8)
                Fail(Str("expected a frame's 8-digit pose hash, found '", tokens[0], "'"));
            RecordedFrame frame;
            frame.poseHash = Number<std::uint32_t>(tokens[0], "a frame's pose hash", 16);
            for (std::size_t i = 1; i < tokens.size(); ++i) {
                const std::string_view token = tokens[i];
                if (token[0] == 't') {
                    delta = Number<float>(token.substr(1), "a frame length");
                    // Written as a negation so that NaN, which from_chars accepts, is refused as
                    // well.
                    if (!(delta >= 0)) Fail(Str("negative frame length '", token, "'"));
                } else if (token[0] == 's') {
                    const std::size_t x = token.find('x');
                    if (x == std::string_view::npos)
                        Fail(Str("the screen size '", token, "' needs WxH"));
                    screen = {Number<int>(token.substr(1, x - 1), "a screen size"),
                              Number<int>(token.substr(x + 1), "a screen size")};
                    if (screen.x < 1 || screen.y < 1) Fail(Str("bad screen size '", token, "'"));
                } else {
                    frame.events.push_back(Event(token));
                }
            }
            // Sizes below 1 are refused above, so a width of 0 means that no size has been named
            // yet.
            if (recording.frames.empty() && screen.x == 0)
                Fail("the first frame names no screen size");
            frame.delta = delta;
            frame.screen = screen;
            recording.frames.push_back(std::move(frame));
        }
    }

    void ReadEnd(InputRecording& recording, const std::vector<std::string_view>& tokens) {
        if (tokens.size() != 4)
            Fail("the end line needs the frame count, the final pose hash and the outcome count");
        // The count catches frame lines that were lost or added in the middle of the file, which
        // parse well on their own.
        const auto frames = Number<std::int64_t>(tokens[1], "the end line's frame count");
        if (frames != static_cast<std::int64_t>(recording.frames.size())) {
            Fail(Str("the end line counts ", frames, " frames, but ", recording.frames.size(),
                     " were recorded"));
        }
        recording.finalPoseHash = Number<std::uint64_t>(tokens[2], "the final pose hash", 16);
        // The last use of the tokens: the loop below calls Next, which replaces the text they
        // point into.
        const auto outcomes = Number<int>(tokens[3], "the end line's outcome count");
        for (int i = 0; i < outcomes; ++i) {
            if (!Next())
                Truncated(
                    Str("the end line announces ", outcomes, " outcome lines, ", i, " are there"));
            if (_text.rfind("outcome ", 0) != 0)
                Fail(Str("expected an outcome line, found '", _text, "'"));
            // Skips the 8 characters of "outcome " and takes the raw line, not its tokens, so
            // repeated spaces inside the text survive.
            recording.outcome.push_back(_text.substr(8));
        }
        // Blank lines may follow the recording; anything else is an error.
        while (Next()) {
            if (!Split(_text).empty()) Fail("text after the end of the recording");
        }
    }

    std::istream& _in;
    std::string _name;
    std::string _text;
    int _line = 0;
};

}  // namespace

// Visits the roots in the scene's order, so the same objects in another order give another hash.
std::uint64_t HashPoses(World& world) {
    Fnv1a hash;
    for (const auto& root : world.activeScene().roots()) HashTree(*root, hash);
    return hash.value();
}

void InputRecordingWriter::WriteHeader(
    std::uint64_t seed, const std::vector<std::pair<std::string, std::int32_t>>& settings) {
    _out << kMagic << ' ' << InputRecording::kVersion << "\nseed " << seed << '\n';
    for (const auto& [key, value] : settings)
        _out << "setting " << EscapeKey(key) << ' ' << value << '\n';
    _out << "frames\n";
}

// The first frame writes its length and screen even if they equal the members' initial values,
// since the reader has nothing earlier to fall back on.
void InputRecordingWriter::WriteFrame(const RecordedFrame& frame) {
    PutHex(_out, frame.poseHash, 8);
    if (_frames == 0 || frame.delta != _delta) {
        _out << " t";
        PutNumber(_out, frame.delta);
    }
    if (_frames == 0 || frame.screen != _screen)
        _out << " s" << frame.screen.x << 'x' << frame.screen.y;
    for (const InputEvent& e : frame.events) {
        // Key and text events end after the target; only pointer events carry a position.
        _out << ' ' << EventLetter(e.kind) << e.target;
        if (e.kind == InputEventKind::KeyDown || e.kind == InputEventKind::KeyUp ||
            e.kind == InputEventKind::Text)
            continue;
        _out << ',';
        PutNumber(_out, e.position.x);
        _out << ',';
        PutNumber(_out, e.position.y);
    }
    _out << '\n';
    // Remembered for the comparison in the next call, so frames must be written in the order they
    // were played.
    _delta = frame.delta;
    _screen = frame.screen;
    ++_frames;
}

// Writes the number of WriteFrame calls, which the reader checks against the frame lines it found.
void InputRecordingWriter::WriteEnd(std::uint64_t finalPoseHash,
                                    const std::vector<std::string>& outcome) {
    _out << "end " << _frames << ' ';
    PutHex(_out, finalPoseHash, 16);
    _out << ' ' << outcome.size() << '\n';
    for (std::string line : outcome) {
        // A line break inside an outcome would start a line that the reader takes for something
        // else, so it becomes a space, in the loop's own copy.
        std::replace(line.begin(), line.end(), '\n', ' ');
        _out << "outcome " << line << '\n';
    }
    _out.flush();
}

void WriteInputRecording(std::ostream& out, const InputRecording& recording) {
    InputRecordingWriter writer(out);
    writer.WriteHeader(recording.seed, recording.settings);
    for (const RecordedFrame& frame : recording.frames) writer.WriteFrame(frame);
    writer.WriteEnd(recording.finalPoseHash, recording.outcome);
}

InputRecording ReadInputRecording(std::istream& in, std::string_view name) {
    return Reader(in, name).Read();
}

InputRecording LoadInputRecording(const std::filesystem::path& path) {
    // Binary mode passes the bytes on untranslated; Next deals with either kind of line break.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw InvalidArgumentError(Str("input recording '", path.string(), "': cannot be opened"));
    return ReadInputRecording(in, path.string());
}

}  // namespace engine
