/*
 * Strips a leading byte-order mark and turns arbitrary bytes into text fit for one line.
 * PrintableText walks its input once: a byte above 0x7f is offered to Utf8SequenceLength, and a
 * valid sequence is copied whole, while other bytes are kept or escaped one at a time.
 */
#include "engine/core/FileText.h"

namespace engine {
namespace {

// The length of the valid UTF-8 sequence at the start of `text` (a character above U+007F), or 0.
std::size_t Utf8SequenceLength(std::string_view text) noexcept {
    // Reads the first byte unchecked, so `text` must not be empty.
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;  // allowed range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;   // no overlong forms
        if (lead == 0xed) high = 0x9f;  // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;  // nothing above U+10FFFF
    } else {
        // Covers ASCII, stray continuation bytes, 0xc0 and 0xc1 (which could only start overlong
        // forms) and 0xf5 upwards.
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid, which also keeps the loop
    // inside the view.
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xbf)) return 0;
    }
    return length;
}

}  // namespace

std::string_view WithoutByteOrderMark(std::string_view text) noexcept {
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    // The result views the same storage as the argument, and at most one mark is removed.
    if (text.starts_with(kMark)) text.remove_prefix(kMark.size());
    return text;
}

std::string PrintableText(std::string_view text) {
    constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const std::size_t length = byte > 0x7f ? Utf8SequenceLength(text.substr(i)) : 0;
        if (length > 0) {
            out += text.substr(i, length);
            i += length;
            continue;
        }
        // Steps over a single byte even after a broken sequence, so the next byte gets a fresh
        // start: 0xe2 followed by 'A' becomes "\xe2A".
        ++i;
        if (byte >= 0x20 && byte < 0x7f) {
            out += static_cast<char>(byte);
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte == '\r') {
            out += "\\r";
        } else if (byte == '\t') {
            out += "\\t";
        } else {
            out += "\\x";
            // High digit first: 0x1b gives index 1 and then 11, hence "\x1b".
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        }
    }
    return out;
}

}  // namespace engine
