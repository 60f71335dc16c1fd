#pragma once
// Small text helpers for readers of files that come from outside.
#include <string>
#include <string_view>

namespace engine {

// `text` without a leading UTF-8 byte-order mark (editors on some systems start files with one).
[[nodiscard]] std::string_view WithoutByteOrderMark(std::string_view text) noexcept;

// `text` safe to put in a one-line message: control characters (below 0x20, and 0x7f) become
// "\n", "\r", "\t" or "\xNN", and so does every byte that is not part of valid UTF-8; the rest is
// kept as it is. For excerpts of files, so that a bad (or binary) file cannot break a log line,
// make it invalid UTF-8 or drive the terminal.
[[nodiscard]] std::string PrintableText(std::string_view text);

}  // namespace engine
