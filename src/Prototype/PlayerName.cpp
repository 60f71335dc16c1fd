/*
 * Builds the name list on the first call to names() and keeps it for the rest of the run, with
 * LoadNames doing the reading and splitting inside the initialiser of a function-local static.
 */
#include "src/Prototype/PlayerName.h"

#include "engine/assets/Resources.h"
#include "engine/core/Errors.h"

namespace Olvarn::Prototype {
namespace {

std::vector<std::string> LoadNames() {
    const std::shared_ptr<engine::TextAsset> text =
        engine::Resources::Load<engine::TextAsset>(PlayerName::kResourcePath);
    if (!text) {
        throw engine::NullReferenceError(std::string("PlayerName: the text resource '") +
                                         PlayerName::kResourcePath + "' is missing");
    }
    std::vector<std::string> names;
    const std::string& all = text->text();
    std::size_t start = 0;
    for (std::size_t end = all.find('\n'); end != std::string::npos; end = all.find('\n', start)) {
        names.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    names.push_back(all.substr(start));
    // Must come after the last use of `all`, which refers into the asset's text; the names are
    // copies made by substr.
    engine::Resources::Unload(PlayerName::kResourcePath);
    return names;
}

}  // namespace

const std::vector<std::string>& PlayerName::names() {
    static const std::vector<std::string> kNames = LoadNames();
    return kNames;
}

}  // namespace Olvarn::Prototype
