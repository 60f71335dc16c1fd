#pragma once
// A world stepped at a fixed 64 frames per second (so that frame times add up exactly), with a
// few objects to tween.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenShortcuts.h"

struct TweenFixture : ::testing::Test {
    static constexpr float kDelta = 1.f / 64.f;
    engine::World world;
    engine::LogCapture log;
    std::vector<std::string> journal;

    engine::Transform& MakeObject(const std::string& name, engine::Transform* parent = nullptr) {
        return world.CreateObject(name, parent).transform();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) world.RunFrame(kDelta);
    }
    // A callback that writes `entry` and the frame number into the journal.
    auto Note(std::string entry) {
        return [this, entry = std::move(entry)] {
            journal.push_back(entry + "@" + std::to_string(world.time().frameCount));
        };
    }
};
