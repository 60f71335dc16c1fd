#pragma once
// The game itself: the root component of every level template. It lays out the pieces, handles
// their drag and drop with any number of pointers, and ends the game when every walker arrived.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Bounds.h"
#include "engine/input/PointerHandlers.h"
#include "engine/navigation/Fwd.h"
#include "src/Prototype/IRetry.h"
#include "src/Prototype/Level.h"
#include "src/Puzzle/Fwd.h"
#include "src/Puzzle/LevelEvents.h"
#include "src/Puzzle/Morvane.h"
#include "src/Puzzle/MorvanePreview.h"
#include "src/Toolkit/Core/PRS.h"

namespace MorvanePuzzle {

class Level final : public Olvarn::Prototype::Level,
                    public Olvarn::Prototype::IRetry,
                    public engine::PointerDownHandler,
                    public engine::DragHandler,
                    public engine::EndDragHandler,
                    public engine::PointerUpHandler {
public:
    ENGINE_COMPONENT(Level)
    static constexpr int kMaxPieces = 6;

    // How far a held piece is lifted towards the eye: it rides on the finger's line of sight,
    // so it covers on screen exactly the cells it will land on.
    static constexpr float kHeldLift = 0.5f;

    // One per pointer holding a piece.
    class PointerEvent {
    public:
        PointerEvent(int pointerId, Morvane& morvane, engine::Vec3 offset, MorvanePreview& preview)
            : _pointerId(pointerId),
              _morvane(&morvane),
              _offset(offset),
              _preview(&preview),
              _landing(morvane.transform().position()) {}
        [[nodiscard]] int pointerId() const noexcept { return _pointerId; }
        [[nodiscard]] Morvane& morvane() const { return *_morvane; }
        [[nodiscard]] engine::Vec3 offset() const noexcept { return _offset; }
        [[nodiscard]] MorvanePreview& preview() const { return *_preview; }
        [[nodiscard]] bool previewAlive() const noexcept { return _preview.IsAlive(); }
        // Where the piece's origin is over the board, on the landing height (the held piece
        // itself is drawn lifted from there).
        [[nodiscard]] engine::Vec3 landing() const noexcept { return _landing; }
        void SetLanding(engine::Vec3 landing) noexcept { _landing = landing; }

    private:
        int _pointerId;
        engine::Handle<Morvane> _morvane;
        engine::Vec3 _offset;
        engine::Handle<MorvanePreview> _preview;
        engine::Vec3 _landing;
    };

    // A piece's footprint in the tray, in x and z from its origin: its cells, and what it reaches
    // (cells and pick box), which must stay clear of the other pieces.
    struct TrayPiece {
        engine::Vec2 cellsMin{0, 0}, cellsMax{0, 0};
        engine::Vec2 reachMin{0, 0}, reachMax{0, 0};
    };
    static constexpr float kTrayGap = 1.f;         // between pieces, and between rows
    static constexpr float kTrayBelowBoard = 2.f;  // from the board's near edge to the tray

    // The start slots (world origins) of `pieces` in order: rows of three below the board, each
    // centred on `centreX` by its cells, the first row's reach ending at `topZ`; neighbours and
    // rows a gap apart. Pieces of up to 3 x 3 cells in full rows under a board centred on x = 0
    // get the long-standing slots (x -5.5, -1.5, 2.5; z -13, -17).
    [[nodiscard]] static std::vector<engine::Vec3> TraySlots(const std::vector<TrayPiece>& pieces,
                                                             float centreX, float topZ);
    // Everything the level draws, at rest, as initialised (board, walkers, goals, the pieces in
    // their slots), in world space.
    [[nodiscard]] const engine::Bounds& contentBounds() const noexcept { return _contentBounds; }

    void Init(
        Olvarn::Prototype::Manager& manager) override;  // InvalidCastError for another manager
    void OnGameStart() override {}
    void OnGameOver() override {}

    void OnGoal(Mover& mover, Goal& goal);
    void Retry() override;
    void RetryMovers();

    void OnPointerDown(engine::PointerEventData& pointer) override;
    void OnDrag(engine::PointerEventData& pointer) override;
    void OnEndDrag(engine::PointerEventData& pointer) override;
    // A press that never became a drag (a tap) ends here: the piece goes home, the preview back.
    void OnPointerUp(engine::PointerEventData& pointer) override;
    // A level replaced while fingers hold its pieces gives their previews back.
    void OnDestroyed() override;

    [[nodiscard]] const std::vector<engine::Handle<Morvane>>& morvanes() const noexcept {
        return _morvanes;
    }
    [[nodiscard]] const std::vector<engine::Handle<Mover>>& movers() const noexcept {
        return _movers;
    }
    [[nodiscard]] const std::vector<engine::Handle<Goal>>& goals() const noexcept { return _goals; }
    [[nodiscard]] const std::vector<std::string>& morvaneMaps() const noexcept {
        return _morvaneMaps;
    }

    void VisitFields(engine::FieldVisitor& visitor) override;
    // Designer settings, for the level builder.
    void SetupInternal(Morvane& morvanePrefab, std::vector<std::string> morvaneMaps);

private:
    void BackMorvane(Morvane& morvane);
    PointerEvent* FindPointer(int pointerId);
    template <class Event>
    void Notify(const Event& event) {
        for (const auto& listener : _listeners) {
            if (LevelEvents* alive = listener.get()) event(*alive);
        }
    }
    void ReleasePointer(int pointerId);

    engine::Handle<Morvane> _morvanePrefab;
    std::vector<std::string> _morvaneMaps;
    engine::Handle<Manager> _manager;
    std::vector<engine::Handle<Morvane>> _morvanes;
    std::vector<std::pair<engine::Handle<Morvane>, Olvarn::PRS>> _morvaneStartPRSDict;
    std::vector<engine::Handle<Mover>> _movers;
    std::vector<std::pair<engine::Handle<Mover>, Olvarn::PRS>> _moverPRSDict;
    std::vector<engine::Handle<Goal>> _goals;
    engine::Handle<engine::NavigationSurface> _navigationSurface;
    std::vector<PointerEvent> _pointerEventDict;
    engine::Bounds _contentBounds{};
    std::vector<engine::Handle<LevelEvents>> _listeners;
};

}  // namespace MorvanePuzzle
