/*
 * Turns a list of unit cells into one mesh with shared top corners and outer sides, and hands it
 * to the renderer on the same object. Build works from its arguments alone; SetCells stores the
 * cells and heights first, then Shape builds from the stored values, as it also does when the
 * component is created.
 */
#include "src/Puzzle/GroundMesh.h"

#include <array>
#include <map>
#include <set>
#include <utility>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

namespace MorvanePuzzle {
namespace {

using Cell = std::pair<int, int>;

struct Side {
    engine::IVec2 step;      // towards the neighbour on this side
    engine::IVec2 from, to;  // the side's edge, as corners of the cell
};

// The order of `from` and `to` lets one index pattern face outwards on all four sides; swapping a
// pair would turn that side inwards.
constexpr std::array<Side, 4> kSides{{
    {{-1, 0}, {0, 1}, {0, 0}},
    {{1, 0}, {1, 0}, {1, 1}},
    {{0, -1}, {0, 0}, {1, 0}},
    {{0, 1}, {1, 1}, {0, 1}},
}};

}  // namespace

std::shared_ptr<engine::Mesh> GroundMesh::Build(const std::vector<engine::IVec2>& cells, float top,
                                                float depth) {
    // The set drops duplicate cells, which would draw their tops twice, and answers the neighbour
    // test below.
    std::set<Cell> ground;
    for (const engine::IVec2 cell : cells) ground.insert({cell.x, cell.y});
    std::vector<engine::Vec3> positions, normals;
    std::vector<std::uint32_t> indices;
    // Tops share their corners, so neighbouring cells meet without a seam.
    std::map<Cell, std::uint32_t> topCorners;
    const auto topCorner = [&](int x, int z) {
        // The size before the push is the new corner's index; a known corner keeps its first one.
        // Two neighbouring cells thus use 6 top corners, not 8.
        const auto [at, added] =
            topCorners.try_emplace({x, z}, static_cast<std::uint32_t>(positions.size()));
        if (added) {
            positions.push_back({static_cast<float>(x), top, static_cast<float>(z)});
            normals.push_back({0, 1, 0});
        }
        return at->second;
    };
    for (const auto& [x, z] : ground) {
        const std::uint32_t a = topCorner(x, z), b = topCorner(x, z + 1),
                            c = topCorner(x + 1, z + 1), d = topCorner(x + 1, z);
        indices.insert(indices.end(), {a, b, c, a, c, d});
    }
    const float bottom = top - depth;
    for (const auto& [x, z] : ground) {
        for (const Side& side : kSides) {
            // For cells (0, 0) and (1, 0) the edge at x = 1 is skipped from both, which leaves 6
            // sides.
            if (ground.contains({x + side.step.x, z + side.step.y})) continue;
            const engine::Vec3 normal(static_cast<float>(side.step.x), 0,
                                      static_cast<float>(side.step.y));
            // Sides get their own four vertices, because a vertex holds one normal and the top
            // corners' normals point up.
            const auto first = static_cast<std::uint32_t>(positions.size());
            for (const engine::IVec2 corner : {side.from, side.to}) {
                const float cx = static_cast<float>(x + corner.x);
                const float cz = static_cast<float>(z + corner.y);
                positions.insert(positions.end(), {{cx, top, cz}, {cx, bottom, cz}});
                normals.insert(normals.end(), {normal, normal});
            }
            // from-top, from-bottom, to-top, to-bottom: wound to face outwards.
            indices.insert(indices.end(),
                           {first, first + 3, first + 1, first, first + 2, first + 3});
        }
    }
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->SetGeometry(std::move(positions), std::move(normals), {}, std::move(indices));
    return mesh;
}

void GroundMesh::SetCells(std::vector<engine::IVec2> cells, float top, float depth) {
    _cells = std::move(cells);
    _top = top;
    _depth = depth;
    Shape();
}

void GroundMesh::Shape() {
    auto* renderer = sceneObject().GetComponent<engine::MeshRenderer>();
    if (!renderer) {
        throw engine::InvalidOperationError(
            engine::Str("GroundMesh on '", sceneObject().name(), "': no mesh renderer to shape"));
    }
    renderer->SetMesh(Build(_cells, _top, _depth));
}

// Shape needs just these three fields to build the mesh again.
void GroundMesh::VisitFields(engine::FieldVisitor& visitor) {
    visitor("_cells", _cells);
    visitor("_top", _top);
    visitor("_depth", _depth);
}

}  // namespace MorvanePuzzle
