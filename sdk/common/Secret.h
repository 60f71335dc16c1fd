#pragma once
// Keys and tokens never appear in logs or on screen in the clear: only their last characters.
#include <string>
#include <string_view>

namespace sdk {

// "********" followed by the last 4 characters when `secret` is longer than 8 characters,
// "********" alone when it is shorter (so short tokens do not show most of themselves), and ""
// for an empty one.
[[nodiscard]] std::string MaskSecret(std::string_view secret);

}  // namespace sdk
