#pragma once
// Base of loaded resources (text, images, clips, settings assets, ...). Shared between users;
// `path` is the resource path it was loaded from ("" for one made in code).
#include <memory>
#include <string>

namespace engine {

class Asset {
public:
    virtual ~Asset() = default;
    [[nodiscard]] const std::string& path() const noexcept { return _path; }
    void SetPath(std::string path) { _path = std::move(path); }
    [[nodiscard]] virtual const char* assetKind() const noexcept = 0;

private:
    std::string _path;
};

}  // namespace engine
