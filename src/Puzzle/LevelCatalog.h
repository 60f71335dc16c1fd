#pragma once
// Fills the puzzle manager's level list from the level files, in file-name order, when the scene
// starts; each is built when it is first played. A level that cannot be built is reported by
// name with the reason and left out.
#include <string>

#include "engine/core/Component.h"

namespace MorvanePuzzle {

class LevelCatalog final : public engine::Component {
public:
    ENGINE_COMPONENT(LevelCatalog)

    void OnCreated() override;
    void VisitFields(engine::FieldVisitor& visitor) override { visitor("_folder", _folder); }

private:
    std::string _folder = "Levels";  // resource folder of the ".level" files
};

}  // namespace MorvanePuzzle
