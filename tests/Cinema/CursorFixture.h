/*
 * Runs a cursor in a private world whose input comes from a script and whose settings start from
 * known values. A test adjusts the settings, calls MakeCursor, queues input and steps time with
 * Frames, then reads the hand through the small accessors. These dereference the cursor, so
 * MakeCursor must come first. The settings object is shared with the cursor, so a test can also
 * change it between frames.
 */
#pragma once
// The capture cursor in a world driven by scripted input, with the shipped settings asset
// (changed per test and put back afterwards).
#include <gtest/gtest.h>

#include <memory>

#include "engine/assets/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/input/Screen.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "src/Cinema/CinemaTypes.h"
#include "src/Cinema/Cursor.h"
#include "src/Cinema/SettingData.h"

namespace cinema_test {

using engine::Vec2;
using engine::Vec3;

class CursorFixture : public testing::Test {
protected:
    void SetUp() override {
        engine::RegisterRenderTypes();  // image resources as sprite fields
        Cinema::RegisterCinemaTypes();
        settings = engine::Resources::Load<Cinema::SettingData>(Cinema::SettingData::kResourcePath);
        ASSERT_TRUE(settings) << "the shipped CursorSetting";
        // A copy by value: the asset itself is modified below, so holding a second pointer to it
        // would preserve nothing.
        original = std::make_unique<Cinema::SettingData>(*settings);
        settings->smooth = 1;
        settings->delayInSpeed = settings->delayOutSpeed = 0;
        settings->DisplayType = 0;
        script =
            static_cast<engine::ScriptedInputSource*>(world.System<engine::InputSystem>().SetSource(
                std::make_unique<engine::ScriptedInputSource>()));
    }
    void TearDown() override {
        // The copy is missing when the load assertion ended SetUp early; there is then nothing to
        // put back.
        if (original) *settings = *original;
        world.Shutdown();
        engine::Screen::Reset();
    }
    Cinema::Cursor& MakeCursor() {
        cursor = &world.CreateObject("Capture Cursor").AddComponent<Cinema::Cursor>();
        return *cursor;
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) world.RunFrame(delta);
    }
    [[nodiscard]] Vec2 Hand() const {
        const Vec3 p = cursor->handObject()->transform().position();
        return {p.x, p.y};
    }
    [[nodiscard]] float HandAlpha() const { return cursor->handImage()->color().a; }
    [[nodiscard]] bool HandActive() const { return cursor->handObject()->activeSelf(); }
    [[nodiscard]] bool Pressed() const {
        return cursor->handImage()->sprite() == settings->tapedHand;
    }

    // 1/64 is exact in binary, so frame times add up without rounding: 16 frames are exactly 0.25
    // s.
    float delta = 1.f / 64.f;
    engine::World world;
    engine::ScriptedInputSource* script = nullptr;
    std::shared_ptr<Cinema::SettingData> settings;
    std::unique_ptr<Cinema::SettingData> original;
    Cinema::Cursor* cursor = nullptr;
};

}  // namespace cinema_test
