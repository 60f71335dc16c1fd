#pragma once
// Internal to engine/assets: what the data-file reader and writer share: the JSON document type,
// values and JSON pointers as messages show them, and the resource path each template root was
// loaded from (so a reference to it is written as {"template": path}).
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/core/Fwd.h"

namespace engine::datafile_detail {

using Json = nlohmann::json;

// A value from the document, quoted for a message: one line, escaped as file excerpts are, and
// not unbounded (cut between characters).
[[nodiscard]] std::string Quote(std::string_view text);

// The JSON pointer of a member or an element below `pointer`.
[[nodiscard]] std::string Child(const std::string& pointer, std::string_view key);
[[nodiscard]] std::string Child(const std::string& pointer, std::size_t index);

void RememberTemplate(SceneObject& root, std::string path);
// The resource path `root` was loaded from; nullptr when it was not loaded as a template.
[[nodiscard]] const std::string* TemplatePathOf(const SceneObject& root);

}  // namespace engine::datafile_detail
