#pragma once
// A scene: an ordered set of root objects. Live scenes run hooks; the template store does not.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"

namespace engine {

class Scene {
public:
    Scene(std::string name, int buildIndex, bool live)
        : _name(std::move(name)), _buildIndex(buildIndex), _live(live) {}
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    [[nodiscard]] const std::string& name() const noexcept { return _name; }
    [[nodiscard]] int buildIndex() const noexcept { return _buildIndex; }
    [[nodiscard]] bool live() const noexcept { return _live; }
    [[nodiscard]] const std::vector<std::unique_ptr<SceneObject>>& roots() const noexcept {
        return _roots;
    }

private:
    friend class SceneObject;
    friend class World;
    std::string _name;
    int _buildIndex;
    bool _live;
    std::vector<std::unique_ptr<SceneObject>> _roots;
};

}  // namespace engine
