/*
 * Runs one level from layout to completion. Init builds the walkable mesh, records the walkers'
 * start poses and lines the pieces up in the tray; it must come before pointer events, which need
 * the manager and the pieces. A press opens a record for its pointer, drags update the record's
 * landing point, and the end of the drag either places the piece and starts the walkers or sends
 * the piece home. Walkers report to OnGoal, which ends the game once all have arrived.
 */
#include "src/Puzzle/Level.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "engine/input/Camera.h"
#include "engine/input/PointerEventData.h"
#include "engine/navigation/NavigationSurface.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Renderer.h"
#include "engine/tween/Tween.h"
#include "src/Puzzle/GameFeedback.h"
#include "src/Puzzle/Goal.h"
#include "src/Puzzle/Manager.h"
#include "src/Puzzle/Morvane.h"
#include "src/Puzzle/MorvanePreview.h"
#include "src/Puzzle/Mover.h"
#include "src/Puzzle/PuzzleLayers.h"
#include "src/Toolkit/Core/Utils.h"

namespace MorvanePuzzle {
namespace {

constexpr float kRayLength = 100.f;
constexpr float kReturnSeconds = 0.25f;

bool CastFromPointer(const engine::PointerEventData& pointer, engine::LayerMask mask,
                     engine::RaycastHit& hit, engine::Ray* ray = nullptr) {
    const engine::Camera* camera = engine::Camera::Main();
    if (!camera) return false;
    const engine::Ray cast = camera->ScreenPointToRay(pointer.position());
    if (ray) *ray = cast;
    return engine::Physics::Raycast(cast, hit, kRayLength, mask);
}

// `point` moved back along the ray towards the eye until it is `lift` higher; a ray that grazes
// the surface is treated as one that falls steeply enough to keep the move short.
engine::Vec3 LiftAlong(const engine::Ray& ray, engine::Vec3 point, float lift) {
    // `fall` is negative, so lift / fall steps back towards the eye. With direction.y at -0.8 and
    // a lift of 0.5 the point moves 0.625 back and rises the full 0.5; at -0.1 the limit of -0.25
    // holds the move to 2 units, and the rise is 0.2.
    const float fall = std::min(ray.direction.y, -0.25f);
    return point + ray.direction * (lift / fall);
}

}  // namespace

namespace {

constexpr float kFar = std::numeric_limits<float>::max();

// The box of everything drawn under `root` whose object passes `include`; a point at the root's
// position when nothing does.
template <class Include>
engine::Bounds DrawnBounds(engine::SceneObject& root, Include include) {
    std::optional<engine::Bounds> box;
    for (engine::Renderer* renderer : root.GetComponentsInChildren<engine::Renderer>()) {
        if (!include(renderer->sceneObject())) continue;
        if (box) {
            box->Encapsulate(renderer->bounds());
        } else {
            box = renderer->bounds();
        }
    }
    return box.value_or(engine::Bounds{root.transform().position(), engine::Vec3(0)});
}

// Offsets are taken from the piece's origin, so the footprint doesn't depend on where the piece
// stands. The y of each Vec2 holds a z. The floors must have been placed first.
Level::TrayPiece FootprintOf(const Morvane& morvane) {
    const engine::Vec3 origin = morvane.transform().position();
    Level::TrayPiece piece{.cellsMin = engine::Vec2(kFar), .cellsMax = engine::Vec2(-kFar)};
    for (const auto& floor : morvane.floors()) {
        const engine::Vec3 centre = floor->transform().position() - origin;
        piece.cellsMin =
            glm::min(piece.cellsMin, engine::Vec2(centre.x, centre.z) - floor->extents());
        piece.cellsMax =
            glm::max(piece.cellsMax, engine::Vec2(centre.x, centre.z) + floor->extents());
    }
    // Without floors the loop leaves the kFar limits in place, and they would spread into the
    // reach and the slots.
    if (morvane.floors().empty()) piece.cellsMin = piece.cellsMax = engine::Vec2(0);
    const engine::Bounds pick = morvane.bounds();
    piece.reachMin =
        glm::min(piece.cellsMin, engine::Vec2(pick.min().x - origin.x, pick.min().z - origin.z));
    piece.reachMax =
        glm::max(piece.cellsMax, engine::Vec2(pick.max().x - origin.x, pick.max().z - origin.z));
    return piece;
}

}  // namespace

std::vector<engine::Vec3> Level::TraySlots(const std::vector<TrayPiece>& pieces, float centreX,
                                           float topZ) {
    std::vector<engine::Vec3> slots(pieces.size());
    float rowTop = topZ;
    for (std::size_t start = 0; start < pieces.size(); start += 3) {
        const std::size_t end = std::min(pieces.size(), start + 3);
        float reachTop = -kFar, reachBottom = kFar;
        for (std::size_t i = start; i < end; ++i) {
            reachTop = std::max(reachTop, pieces[i].reachMax.y);
            reachBottom = std::min(reachBottom, pieces[i].reachMin.y);
        }
        // The reach furthest up sets the row's origin line. With topZ at -10 and pieces reaching
        // from 0 to 3 in z, the origins lie at -13; the next row's top is -13 + 0 - 1 = -14, and
        // its origins lie at -17.
        const float originZ = rowTop - reachTop;
        // Left to right, each piece's reach a gap past its neighbour's; then the row's cells
        // centred.
        float x = -pieces[start].reachMin.x, cellsLeft = kFar, cellsRight = -kFar;
        for (std::size_t i = start; i < end; ++i) {
            if (i > start) x += pieces[i - 1].reachMax.x + kTrayGap - pieces[i].reachMin.x;
            slots[i] = {x, 0, originZ};
            cellsLeft = std::min(cellsLeft, x + pieces[i].cellsMin.x);
            cellsRight = std::max(cellsRight, x + pieces[i].cellsMax.x);
        }
        // Centres by cells and not by reach, so a pick box wider on one side doesn't push the
        // visible row off centre. Three pieces spanning 0 to 3 get x of 0, 4 and 8, cells from 0
        // to 11, and around a centre of 0 a shift of -5.5: -5.5, -1.5 and 2.5.
        const float shift = centreX - (cellsLeft + cellsRight) / 2;
        for (std::size_t i = start; i < end; ++i) slots[i].x += shift;
        rowTop = originZ + reachBottom - kTrayGap;
    }
    return slots;
}

void Level::Init(Olvarn::Prototype::Manager& manager) {
    auto* puzzleManager = dynamic_cast<Manager*>(&manager);
    if (!puzzleManager) {
        throw engine::InvalidCastError(
            "MorvanePuzzle::Level::Init: the manager is not the puzzle's manager");
    }
    _manager = puzzleManager;

    _navigationSurface = sceneObject().GetComponent<engine::NavigationSurface>();
    // Built before the pieces exist, so the first mesh covers the board without them.
    _navigationSurface->Build();

    for (Goal* goal : sceneObject().GetComponentsInChildren<Goal>()) {
        _goals.emplace_back(goal);
        goal->Init(*this);
    }
    for (Mover* mover : sceneObject().GetComponentsInChildren<Mover>()) {
        _movers.emplace_back(mover);
        mover->Init(*this);
        _moverPRSDict.emplace_back(mover, Olvarn::PRSExtensions::GetLocalPRS(mover->transform()));
    }
    const engine::Bounds board = DrawnBounds(sceneObject(), [](const engine::SceneObject& object) {
        return object.layer() == PuzzleLayers::Layer(PuzzleLayers::kIsland) ||
               object.layer() == PuzzleLayers::Layer(PuzzleLayers::kArea);
    });
    const int count = std::min<int>(kMaxPieces, static_cast<int>(_morvaneMaps.size()));
    std::vector<TrayPiece> footprints;
    // Two passes: a slot depends on the footprints of its whole row and of the rows above, so the
    // pieces are all created and measured before the first is positioned.
    for (int i = 0; i < count; ++i) {
        Morvane& morvane = world().Instantiate(*_morvanePrefab, &transform());
        morvane.PlaceFloors(_morvaneMaps[static_cast<std::size_t>(i)]);
        _morvanes.emplace_back(&morvane);
        footprints.push_back(FootprintOf(morvane));
    }
    const std::vector<engine::Vec3> slots =
        TraySlots(footprints, board.center.x, board.min().z - kTrayBelowBoard);
    for (std::size_t i = 0; i < _morvanes.size(); ++i) {
        Morvane& morvane = *_morvanes[i];
        morvane.transform().SetPosition(slots[i]);
        // Recorded after the move, since BackMorvane returns the piece to this pose; taken
        // earlier, it would be the spawn position.
        _morvaneStartPRSDict.emplace_back(&morvane,
                                          Olvarn::PRSExtensions::GetLocalPRS(morvane.transform()));
        // Pieces in the tray are no ground to walk on: they join the mesh when placed.
        _navigationSurface->SetExcludedFromBuild(morvane.sceneObject(), true);
    }
    _contentBounds = DrawnBounds(sceneObject(), [](const engine::SceneObject&) { return true; });
    for (LevelEvents* listener : world().FindObjectsOfType<LevelEvents>())
        _listeners.emplace_back(listener);
    Notify([&](LevelEvents& e) { e.OnLevelStarted(*this); });
}

void Level::OnGoal(Mover& mover, Goal&) {
    Notify([&](LevelEvents& e) { e.OnWalkerArrived(mover); });
    // The test covers `mover` too, so it must already count as complete when it reports here, or
    // the last arrival wouldn't end the game.
    const bool allArrived =
        std::all_of(_movers.begin(), _movers.end(),
                    [](const engine::Handle<Mover>& m) { return m->isComplete(); });
    if (!allArrived) return;
    GameFeedback::LevelComplete();
    Notify([&](LevelEvents& e) { e.OnLevelCompleted(*this); });
    _manager->GameOver();
}

void Level::Retry() {
    RetryMovers();
    for (const auto& morvane : _morvanes) BackMorvane(*morvane);
}

void Level::RetryMovers() {
    for (const auto& [mover, pose] : _moverPRSDict) {
        Olvarn::PRSExtensions::DOLocalPRS(mover->transform(), pose, kReturnSeconds);
        mover->Retry();
    }
}

// Serves placed and unplaced pieces alike: the piece is restored, marked as no ground to walk on
// and sent gliding to the slot recorded in Init. A piece without a recorded slot throws.
void Level::BackMorvane(Morvane& morvane) {
    morvane.Restore();
    if (auto* surface = _navigationSurface.get())
        surface->SetExcludedFromBuild(morvane.sceneObject(), true);
    const auto entry = std::find_if(_morvaneStartPRSDict.begin(), _morvaneStartPRSDict.end(),
                                    [&](const auto& e) { return e.first.get() == &morvane; });
    if (entry == _morvaneStartPRSDict.end())
        throw engine::KeyNotFoundError("Level::BackMorvane: unknown piece");
    Olvarn::PRSExtensions::DOLocalPRS(morvane.transform(), entry->second, kReturnSeconds);
}

// The result points into the vector, so it is valid only until a record is added or erased.
Level::PointerEvent* Level::FindPointer(int pointerId) {
    auto it = std::find_if(_pointerEventDict.begin(), _pointerEventDict.end(),
                           [&](const PointerEvent& e) { return e.pointerId() == pointerId; });
    return it == _pointerEventDict.end() ? nullptr : &*it;
}

void Level::ReleasePointer(int pointerId) {
    if (PointerEvent* held = FindPointer(pointerId)) {
        held->preview().sceneObject().SetActive(false);  // back to the manager's pool
        // The distance from the start of the vector gives the index. Erasing ends `held`, so
        // callers must not use their own pointer to the record after this call.
        _pointerEventDict.erase(_pointerEventDict.begin() + (held - _pointerEventDict.data()));
    }
}

void Level::OnPointerUp(engine::PointerEventData& pointer) {
    PointerEvent* held = FindPointer(pointer.pointerId());
    if (!held) return;  // its drag has ended, or it pressed no piece
    Morvane& morvane = held->morvane();
    // The press stopped any glide home; an unplaced piece belongs in its slot.
    if (!morvane.isPlace()) BackMorvane(morvane);
    ReleasePointer(pointer.pointerId());
}

void Level::OnDestroyed() {
    for (const PointerEvent& held : _pointerEventDict) {
        // The handle is tested because a preview may be destroyed before the level, and the loop
        // must then skip it.
        if (held.previewAlive()) held.preview().sceneObject().SetActive(false);
    }
    _pointerEventDict.clear();
}

void Level::OnPointerDown(engine::PointerEventData& pointer) {
    static const engine::LayerMask pickable =
        engine::Layers::Mask({PuzzleLayers::kMorvane, PuzzleLayers::kFloor});
    engine::RaycastHit hit;
    if (!CastFromPointer(pointer, pickable, hit)) return;
    // The hit may be the collider of a cell inside a piece, so the piece is looked up through the
    // parents; a floor belonging to no piece ends the press here.
    Morvane* morvane = hit.collider->sceneObject().GetComponentInParent<Morvane>();
    if (!morvane) return;
    if (morvane->isPlace()) RetryMovers();
    engine::KillTweensOf(morvane->transform());

    // A pointer presses again only after its release, which ended its last record; this guards
    // against a release that never came.
    ReleasePointer(pointer.pointerId());
    MorvanePreview& preview = _manager->GetMorvanePreview();
    preview.Prepare(*morvane);
    // The grab offset is kept flat, with y at 0. A piece at x 4 grabbed at x 4.8 has an offset of
    // 0.8; with the finger later at 7.1 it lands at 6.3, which rounds to 6.
    const engine::Vec3 at = morvane->transform().position();
    _pointerEventDict.emplace_back(pointer.pointerId(), *morvane,
                                   engine::Vec3(hit.point.x - at.x, 0, hit.point.z - at.z),
                                   preview);
    Notify([&](LevelEvents& e) { e.OnPiecePicked(*morvane); });
}

void Level::OnDrag(engine::PointerEventData& pointer) {
    static const engine::LayerMask touch = engine::Layers::MaskOf(PuzzleLayers::kTouch);
    engine::RaycastHit hit;
    engine::Ray ray;
    if (!CastFromPointer(pointer, touch, hit, &ray)) return;
    PointerEvent* held = FindPointer(pointer.pointerId());
    if (!held) return;
    // The drag surface lies at the landing height: the grab point lands under the finger, and
    // the piece is drawn lifted along the same line of sight, so it looks where it will land.
    held->SetLanding(hit.point - held->offset());
    held->morvane().transform().SetPosition(LiftAlong(ray, hit.point, kHeldLift) - held->offset());
    held->preview().UpdateByDrag(held->landing());
}

void Level::OnEndDrag(engine::PointerEventData& pointer) {
    PointerEvent* held = FindPointer(pointer.pointerId());
    if (!held) return;
    Morvane& morvane = held->morvane();
    // Kept so that a refused piece glides home from where it was drawn, not from the rounded cell
    // it is tried on.
    const engine::Vec3 q = morvane.transform().position();
    // Rounds the landing and not the drawn position, which is lifted towards the eye and may round
    // to a neighbouring cell.
    const engine::IVec3 g = Olvarn::Utils::ToRound(held->landing());
    // CanPlace takes no position, so the piece has to stand on the cell before it is asked.
    morvane.transform().SetPosition(engine::Vec3(g));
    if (morvane.CanPlace()) {
        morvane.transform().SetPosition({static_cast<float>(g.x), 0, static_cast<float>(g.z)});
        morvane.OnPlace(held->offset() +
                        engine::Vec3(static_cast<float>(g.x), 0, static_cast<float>(g.z)));
        GameFeedback::PiecePlaced();
        if (auto* surface = sceneObject().GetComponent<engine::NavigationSurface>()) {
            // The order matters: the piece rejoins the ground, the mesh is rebuilt with it, and
            // the walkers then set off on the new mesh.
            surface->SetExcludedFromBuild(morvane.sceneObject(), false);
            surface->Rebuild();
            for (const auto& mover : _movers) {
                const auto goal = std::find_if(
                    _goals.begin(), _goals.end(),
                    [&](const engine::Handle<Goal>& g2) { return g2->code() == mover->code(); });
                if (goal != _goals.end()) mover->StartMove((*goal)->transform().position());
            }
        }
        Notify([&](LevelEvents& e) { e.OnPiecePlaced(morvane); });
    } else {
        morvane.transform().SetPosition(q);
        BackMorvane(morvane);
        Notify([&](LevelEvents& e) { e.OnPieceReturned(morvane); });
    }
    ReleasePointer(pointer.pointerId());
}

void Level::SetupInternal(Morvane& morvanePrefab, std::vector<std::string> morvaneMaps) {
    _morvanePrefab = &morvanePrefab;
    _morvaneMaps = std::move(morvaneMaps);
}

// The remaining members are filled by Init and by pointer events, so they aren't visited.
void Level::VisitFields(engine::FieldVisitor& visitor) {
    visitor("_morvanePrefab", _morvanePrefab);
    visitor("_morvaneMaps", _morvaneMaps, {.label = "0が無、1が床。最大6個を用意可能。"});
}

}  // namespace MorvanePuzzle
