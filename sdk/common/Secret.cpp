/*
 * Masks a secret behind a fixed run of stars, so its exact length stays hidden.
 */
#include "sdk/common/Secret.h"

namespace sdk {

std::string MaskSecret(std::string_view secret) {
    constexpr std::string_view kStars = "********";
    constexpr std::size_t kShown = 4;
    if (secret.empty()) return {};
    // Exactly 8 characters still gives stars alone; 9 shows the last 4.
    if (secret.size() <= 2 * kShown) return std::string(kStars);
    std::string masked(kStars);
    masked.append(secret.substr(secret.size() - kShown));
    return masked;
}

}  // namespace sdk
