#include "src/Puzzle/LevelBuilder.h"

#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/navigation/NavigationAgent.h"
#include "engine/navigation/NavigationSurface.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "src/Puzzle/CodeMark.h"
#include "src/Puzzle/Goal.h"
#include "src/Puzzle/GroundMesh.h"
#include "src/Puzzle/Level.h"
#include "src/Puzzle/Morvane.h"
#include "src/Puzzle/Mover.h"
#include "src/Puzzle/PuzzleLayers.h"

namespace MorvanePuzzle {
namespace {

// Islands, gaps and placed pieces share one surface (y = 0), where the drag surface lies too: a
// lower gap would be drawn off the grid that pieces land on. The gap sits a hair lower only so
// that a piece placed on it never flickers with it.
constexpr float kIslandDepth = 1.f;
constexpr float kGapTop = -0.02f;

// The level part at `path`, checked to carry the components a level uses of it.
template <class... Needed>
engine::SceneObject& TemplatePart(const char* path) {
    engine::SceneObject* part = engine::Resources::LoadTemplate(path);
    if (!part)
        throw engine::InvalidOperationError(
            engine::Str("the level part '", path, "' could not be loaded"));
    const char* missing = nullptr;
    ((missing = missing || part->GetComponent<Needed>() ? missing : Needed::kTypeName), ...);
    if (missing) {
        throw engine::InvalidOperationError(
            engine::Str("the level part '", path, "' has no ", missing, " component"));
    }
    return *part;
}

const std::shared_ptr<engine::Material>& CellMaterial(BoardCell cell) {
    static const std::shared_ptr<engine::Material> island = [] {
        auto m = engine::Material::Create("Island");
        m->SetColor({0.46f, 0.74f, 0.42f, 1});
        return m;
    }();
    static const std::shared_ptr<engine::Material> gap = [] {
        auto m = engine::Material::Create("Gap");
        m->SetColor({0.30f, 0.55f, 0.85f, 1});
        return m;
    }();
    return cell == BoardCell::Island ? island : gap;
}

// A rectangle of board cells of one kind: `columns` x `rows` from (column, row).
struct CellBlock {
    int column, row, columns, rows;
};

// The cells of each kind in as few rectangles as a greedy sweep finds: widest run along the row
// first, then down while the rows below match. A level's ground is a few blocks rather than a
// box per cell, so it costs fewer objects to build, tear down, keep in step with physics and
// give to the navigation build, and the surface they make is the same.
std::vector<CellBlock> CellBlocks(const LevelBoard& board) {
    std::vector<char> taken(board.cells.size(), 0);
    const auto free = [&](int column, int row, BoardCell kind) {
        return board.At(column, row) == kind &&
               !taken[static_cast<std::size_t>(row * board.width + column)];
    };
    std::vector<CellBlock> blocks;
    for (int row = 0; row < board.height; ++row) {
        for (int column = 0; column < board.width; ++column) {
            const BoardCell kind = board.At(column, row);
            if (kind == BoardCell::Void || !free(column, row, kind)) continue;
            CellBlock block{column, row, 1, 1};
            while (column + block.columns < board.width && free(column + block.columns, row, kind))
                ++block.columns;
            const auto rowFree = [&](int below) {
                for (int c = column; c < column + block.columns; ++c) {
                    if (!free(c, below, kind)) return false;
                }
                return true;
            };
            while (row + block.rows < board.height && rowFree(row + block.rows)) ++block.rows;
            for (int r = row; r < row + block.rows; ++r) {
                for (int c = column; c < column + block.columns; ++c)
                    taken[static_cast<std::size_t>(r * board.width + c)] = 1;
            }
            blocks.push_back(block);
        }
    }
    return blocks;
}

// The block's object: its collider for play (drops, walking); GroundMesh draws the ground.
void AddBlock(engine::World& world, engine::Transform& parent, const LevelBoard& board,
              const CellBlock& block) {
    const bool island = board.At(block.column, block.row) == BoardCell::Island;
    engine::SceneObject& object =
        world.CreateObject(engine::Str(island ? "Island " : "Gap ", block.column, ",", block.row,
                                       " ", block.columns, "x", block.rows),
                           &parent);
    object.SetLayer(PuzzleLayers::Layer(island ? PuzzleLayers::kIsland : PuzzleLayers::kArea));
    const engine::Vec3 centre =
        (board.CellCentre(block.column, block.row) +
         board.CellCentre(block.column + block.columns - 1, block.row + block.rows - 1)) /
        2.f;
    const float top = island ? 0.f : kGapTop;
    object.transform().SetLocalPosition({centre.x, top - kIslandDepth / 2, centre.z});
    object.transform().SetLocalScale(
        {static_cast<float>(block.columns), kIslandDepth, static_cast<float>(block.rows)});
    object.AddComponent<engine::BoxCollider>();
}

// All cells of one kind drawn as one mesh, on the kind's layer (which the themes colour by).
void AddGround(engine::World& world, engine::Transform& parent, const LevelBoard& board,
               BoardCell kind) {
    std::vector<engine::IVec2> cells;
    for (int row = 0; row < board.height; ++row) {
        for (int column = 0; column < board.width; ++column) {
            if (board.At(column, row) == kind)
                cells.push_back({board.CellWorldX(column), board.CellWorldZ(row)});
        }
    }
    if (cells.empty()) return;
    const bool island = kind == BoardCell::Island;
    engine::SceneObject& object = world.CreateObject(island ? "Islands" : "Gaps", &parent);
    object.SetLayer(PuzzleLayers::Layer(island ? PuzzleLayers::kIsland : PuzzleLayers::kArea));
    object.AddComponent<engine::MeshRenderer>().SetSharedMaterial(CellMaterial(kind));
    object.AddComponent<GroundMesh>().SetCells(std::move(cells), island ? 0.f : kGapTop,
                                               kIslandDepth);
}

// Sets one saved integer setting by name, the way a data file would.
class SetIntField final : public engine::PassiveFieldVisitor {
public:
    SetIntField(std::string_view name, std::int32_t value) : _name(name), _value(value) {}
    using PassiveFieldVisitor::Visit;
    void Visit(std::string_view name, std::int32_t& value) override {
        if (name == _name) value = _value;
    }

private:
    std::string_view _name;
    std::int32_t _value;
};

template <class Coded>
void AddMarker(engine::World& world, engine::Transform& parent, engine::SceneObject& part,
               const LevelBoard& board, const BoardMarker& marker, const char* what) {
    engine::SceneObject& copy = world.Instantiate(part, &parent);
    SetIntField code("_code", marker.code);
    copy.GetComponent<Coded>()->VisitFields(code);
    for (CodeMark* mark : copy.GetComponentsInChildren<CodeMark>(true)) mark->SetCode(marker.code);
    copy.SetName(engine::Str(what, " ", marker.code, " (", marker.column, ",", marker.row, ")"));
    copy.transform().SetLocalPosition(board.CellCentre(marker.column, marker.row));
    copy.transform().SetLocalEulerAngles({0, 180, 0});  // facing the player
}

}  // namespace

engine::SceneObject& LevelBuilder::Build(engine::World& world, const LevelBoard& board,
                                         const std::string& name) {
    engine::SceneObject& piece = TemplatePart<Morvane>(kPieceTemplate);
    engine::SceneObject& mover = TemplatePart<Mover, engine::NavigationAgent>(kMoverTemplate);
    engine::SceneObject& goal = TemplatePart<Goal>(kGoalTemplate);

    engine::SceneObject& root = world.CreateTemplateObject(name);
    engine::Transform& board3d = world.CreateObject("Board", &root.transform()).transform();
    for (const CellBlock& block : CellBlocks(board)) AddBlock(world, board3d, board, block);
    AddGround(world, board3d, board, BoardCell::Island);
    AddGround(world, board3d, board, BoardCell::Area);
    // The drag surface under everything, slots included.
    engine::SceneObject& touch = world.CreateObject("Touch", &root.transform());
    touch.SetLayer(PuzzleLayers::Layer(PuzzleLayers::kTouch));
    auto& touchBox = touch.AddComponent<engine::BoxCollider>();
    touchBox.SetSize({60, 0.1f, 60});
    touchBox.SetCenter({0, -0.05f, -6});
    for (const BoardMarker& marker : board.goals)
        AddMarker<Goal>(world, root.transform(), goal, board, marker, "Goal");
    for (const BoardMarker& marker : board.walkers)
        AddMarker<Mover>(world, root.transform(), mover, board, marker, "Mover");

    auto& surface = root.AddComponent<engine::NavigationSurface>();
    surface.SetLayerMask(engine::Layers::Mask({PuzzleLayers::kIsland, PuzzleLayers::kFloor}));
    surface.SetCollectObjects(engine::NavigationSurface::CollectObjects::Children);
    // A drop rebuilds every tile that lies within half a unit of the piece: tiles 2.4 units wide
    // redo the least ground for pieces one to three cells across (a third less than 3.2).
    engine::NavigationBuildSettings navigation = surface.settings();
    navigation.tileSize = 24;
    surface.SetSettings(navigation);

    auto& level = root.AddComponent<Level>();
    level.SetupInternal(*piece.GetComponent<Morvane>(), board.pieceMaps);
    return root;
}

void LevelBuilder::RegisterLoader() {
    engine::ResourceLoaders::Register(
        ".level",
        {[](const std::string& fileName, std::string bytes) -> std::shared_ptr<engine::Asset> {
             const LevelBoard board = ParseLevelBoard(bytes, fileName);
             std::string name = fileName.substr(fileName.find_last_of('/') + 1);
             name = name.substr(0, name.find('.'));
             return std::make_shared<engine::TemplateAsset>(
                 Build(engine::World::Current(), board, name));
         },
         false});
}

}  // namespace MorvanePuzzle
