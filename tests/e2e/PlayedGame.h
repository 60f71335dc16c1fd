/*
 * Joins a game session, a host over its world and a scripted input source, so that gestures queued
 * on `input` play out while RunUntil steps frames. DragPiece looks its piece up in the current
 * level and projects through the main camera, so a level has to be current by then; WaitForPlay
 * allows 120 frames to reach the Game state.
 */
#pragma once
// The shipped game in a headless host, played through scripted pointer input as a finger would:
// shared by the end-to-end suites.
#include <filesystem>
#include <functional>
#include <memory>

#include "app/game/GameSession.h"
#include "engine/host/HeadlessHost.h"
#include "engine/input/Camera.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ScriptedInputSource.h"
#include "src/Puzzle/Level.h"
#include "src/Puzzle/Manager.h"
#include "src/Puzzle/Morvane.h"

namespace e2e {

using namespace engine;
using State = Olvarn::Prototype::Manager::State;

struct Game {
    explicit Game(const std::filesystem::path& dataDirectory, bool fresh = true)
        : options(Options(dataDirectory, fresh)), session(options), host(session.world(), options) {
        auto source = std::make_unique<ScriptedInputSource>();
        // Taken before the move, which hands the source over to the input system.
        input = source.get();
        session.world().System<InputSystem>().SetSource(std::move(source));
    }
    static HostOptions Options(const std::filesystem::path& dataDirectory, bool fresh) {
        HostOptions o;
        o.headless = true;
        o.dataDirectory = dataDirectory.string();
        o.fresh = fresh;
        o.seed = 1;
        return o;
    }
    MorvanePuzzle::Manager& manager() { return session.manager(); }
    MorvanePuzzle::Level& level() {
        return dynamic_cast<MorvanePuzzle::Level&>(*manager().currentLevel());
    }
    bool RunUntil(const std::function<bool()>& done, int maxFrames) {
        return host.RunUntil(done, maxFrames);
    }
    void WaitForPlay() {
        // A fatal assertion leaves only this function; the calling test runs on.
        ASSERT_TRUE(RunUntil([&] { return manager().state() == State::Game; }, 120));
    }
    static Vec2 Screen(Vec3 world) {
        const Vec3 p = Camera::Main()->WorldToScreenPoint(world);
        return {p.x, p.y};
    }
    // Drags piece `index` by its first cell so that its origin ends over world (x, z).
    void DragPiece(int index, int x, int z) {
        MorvanePuzzle::Morvane& piece = *level().morvanes().at(static_cast<std::size_t>(index));
        const Vec3 grab = piece.floors().front()->transform().position();
        const Vec3 offset = grab - piece.transform().position();
        // The pointer ends off the target by the cell's offset: with the first cell 1 right of the
        // origin, a drag to x = 2 releases at x = 3.
        input->Drag(1, Screen(grab),
                    Screen({static_cast<float>(x) + offset.x, 0, static_cast<float>(z) + offset.z}),
                    20);
        ASSERT_TRUE(RunUntil([&] { return input->idle(); }, 200));
    }

    // Initialised in this order: options feeds session, whose world feeds host.
    HostOptions options;
    game::GameSession session;
    HeadlessHost host;
    ScriptedInputSource* input = nullptr;
};

}  // namespace e2e
