/*
 * Makes the puzzle's components creatable by the type names in data files, then defines the
 * physics layers and registers the level loader. It has to run before any data that names these
 * types is loaded.
 */
#include "src/Puzzle/PuzzleTypes.h"

#include "engine/core/TypeRegistry.h"
#include "src/Puzzle/CodeMark.h"
#include "src/Puzzle/Floor.h"
#include "src/Puzzle/Goal.h"
#include "src/Puzzle/GroundMesh.h"
#include "src/Puzzle/Level.h"
#include "src/Puzzle/LevelBuilder.h"
#include "src/Puzzle/LevelCatalog.h"
#include "src/Puzzle/LevelFraming.h"
#include "src/Puzzle/LevelLook.h"
#include "src/Puzzle/Manager.h"
#include "src/Puzzle/Morvane.h"
#include "src/Puzzle/MorvanePreview.h"
#include "src/Puzzle/Mover.h"
#include "src/Puzzle/PuzzleLayers.h"
#include "src/Puzzle/PuzzleSound.h"
#include "src/Puzzle/RetryButton.h"
#include "src/Puzzle/SoundButton.h"

namespace MorvanePuzzle {

void RegisterPuzzleTypes() {
    // Data files name them by type; "Level" and "Manager" are the flow's, so these are qualified.
    engine::ComponentTypes::Register("MorvanePuzzle.Level",
                                     [] { return std::make_unique<Level>(); });
    engine::ComponentTypes::Register("MorvanePuzzle.Manager",
                                     [] { return std::make_unique<Manager>(); });
    // These give no explicit name or factory, since the type argument alone is enough for the
    // registry. A new component that data files are to name needs its own registration here.
    engine::ComponentTypes::Register<CodeMark>();
    engine::ComponentTypes::Register<Floor>();
    engine::ComponentTypes::Register<Goal>();
    engine::ComponentTypes::Register<GroundMesh>();
    engine::ComponentTypes::Register<LevelCatalog>();
    engine::ComponentTypes::Register<LevelFraming>();
    engine::ComponentTypes::Register<LevelLook>();
    engine::ComponentTypes::Register<Morvane>();
    engine::ComponentTypes::Register<MorvanePreview>();
    engine::ComponentTypes::Register<Mover>();
    engine::ComponentTypes::Register<RetryButton>();
    engine::ComponentTypes::Register<PuzzleSound>();
    engine::ComponentTypes::Register<SoundButton>();
    // PuzzleLayers::Layer throws for a name that is not yet defined, so the layers are named here,
    // before any level can come in through the loader registered next.
    PuzzleLayers::Define();
    LevelBuilder::RegisterLoader();
}

}  // namespace MorvanePuzzle
