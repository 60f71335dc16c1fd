// The in-game inspector, driven as a designer drives it: F2 and presses at the screen positions
// of what it shows, through the scripted pointer input of a headless world.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Camera.h"
#include "engine/input/InputSystem.h"
#include "engine/input/PointerHandlers.h"
#include "engine/input/Screen.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/inspector/Inspector.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiRaycaster.h"
#include "src/Kit/Ads/ScalabilityAdWrapper.h"
#include "src/Puzzle/Goal.h"
#include "src/Puzzle/Level.h"
#include "src/Puzzle/Mover.h"
#include "src/Toolkit/Visuals/DoodleCollider2DMaker.h"
#include "src/Toolkit/Visuals/EnumFlagAttribute.h"
#include "src/Toolkit/Visuals/GraphicColorController.h"
#include "src/Toolkit/Visuals/Heaper.h"
#include "src/Toolkit/Visuals/HiddenCommand.h"
#include "src/Toolkit/Visuals/SiblingSetter.h"
#include "src/Toolkit/Visuals/Tilter.h"
#include "src/Toolkit/Visuals/TwoPointArrow.h"
#include "tests/support/FieldSetter.h"
#include "tests/support/PressCounter.h"

using namespace engine;

namespace {

using testing_support::PressCounter;

// The tests open the inspector with F2 in a headless world, look up what it shows by its label,
// tap there with a scripted finger and check what became of the components. Because input goes
// through the world's frames, a press takes effect only after some frames have run. Side supplies
// a flags field for two of the tests: its values are single bits, so Left and Top together make 5.
enum class Side { None = 0, Left = 1, Right = 2, Top = 4 };

// A flags field that only the attribute marks: its type says nothing of flags.
class Sided final : public Component {
public:
    ENGINE_COMPONENT(Sided)
    Side _sides = Side::Left;
    // The attribute passed with the field is what makes the inspector show a check box per flag,
    // labelled with the type, the field and the flag's name, as in "Sided._sides Top".
    void VisitFields(FieldVisitor& v) override { v("_sides", _sides, Olvarn::EnumFlagAttribute{}); }
};

// Counts its gizmo drawings.
class GizmoCounter final : public Component {
public:
    ENGINE_COMPONENT(GizmoCounter)
    void OnDrawGizmos() override { ++drawn; }
    // Only ever counts up, so tests compare it with an earlier reading.
    int drawn = 0;
};

}  // namespace

// A specialisation has to stand in a namespace that encloses the template's own, which the unnamed
// one does not. That is why the unnamed namespace is closed before this and opened again after it;
// Side stays visible in between.
template <>
struct engine::EnumNames<Side> {
    static constexpr std::array entries{
        EnumEntry<Side>{Side::None, "None"}, EnumEntry<Side>{Side::Left, "Left"},
        EnumEntry<Side>{Side::Right, "Right"}, EnumEntry<Side>{Side::Top, "Top"}};
};

namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;

// Each test has its own world with a scripted input source and no real devices. The screen size is
// fixed because the places where things are shown, and so the taps, are measured in its pixels.
class InspectorTest : public testing::Test {
protected:
    void SetUp() override {
        Screen::SetSize(kWidth, kHeight);
        // The input system owns the source; script only borrows it, to queue presses that later
        // frames play back.
        script = static_cast<ScriptedInputSource*>(
            world.System<InputSystem>().SetSource(std::make_unique<ScriptedInputSource>()));
    }
    void TearDown() override {
        // The world is shut down while the screen still has the test's size; only then is the
        // shared Screen state cleared for the next test.
        world.Shutdown();
        Screen::Reset();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) world.RunFrame(1.f / 60);
    }
    // F2, as the keyboard gives it.
    void PressToggleKey() {
        (void)inspector();
        // The key is let go one frame after it goes down, so the three frames below cover both
        // events and leave one over.
        script->KeyDown(Inspector::kToggleKey).Wait(1).KeyUp(Inspector::kToggleKey);
        Frames(3);
    }
    // Finds where an entry stands now. A missing key is reported without stopping the test, since
    // a fatal assertion cannot be used in a function that returns a value; the caller then goes on
    // with an empty Rect.
    Rect Shown(const std::string& key) {
        const auto area = inspector().FindShown(key);
        if (!area) ADD_FAILURE() << "the inspector shows no '" << key << "'";
        return area.value_or(Rect{});
    }
    // A finger's tap on what the inspector shows under `key`, then a few frames.
    void Tap(const std::string& key) {
        // The place is looked up at the moment of the tap, because earlier taps may have changed
        // what is listed and where.
        script->Tap(0, Shown(key).center());
        Frames(4);
    }
    Inspector& inspector() { return world.System<Inspector>(); }

    World world;
    ScriptedInputSource* script = nullptr;
};

TEST_F(InspectorTest, F2OpensAndClosesItOverTheGame) {
    world.CreateObject("Board");
    Frames(2);
    EXPECT_FALSE(inspector().isOpen());
    PressToggleKey();
    EXPECT_TRUE(inspector().isOpen());
    EXPECT_TRUE(inspector().FindShown("Board")) << "the hierarchy lists the scene's objects";
    PressToggleKey();
    EXPECT_FALSE(inspector().isOpen());
    // Once closed it has no entries at all, so a Rect needed after closing must be fetched
    // beforehand.
    EXPECT_TRUE(inspector().shownItems().empty());
}

// A component with designers' words, and the words the inspector must show with its fields.
struct WordsCase {
    const char* name;
    // Adds the row's component to the object. Hiding the type in a function lets rows for
    // different component types share one struct and one test body.
    std::function<void(SceneObject&)> add;
    std::vector<std::string> words;
};

class InspectorWords : public InspectorTest, public testing::WithParamInterface<WordsCase> {};

TEST_P(InspectorWords, ShowTheHeadingsAndLabelsWithTheFields) {
    SceneObject& subject = world.CreateObject("Subject");
    GetParam().add(subject);
    // Selected directly rather than by a tap, so the test depends only on the fields shown and not
    // on the hierarchy.
    inspector().Select(&subject);
    PressToggleKey();
    for (const std::string& word : GetParam().words) {
        EXPECT_TRUE(inspector().FindShown(word)) << "'" << word << "' is not shown";
    }
}

// The words are matched as whole keys by FindShown, so a change to a heading, label or command
// name in a component must be made here too. The last argument names the tests, and GoogleTest
// accepts only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(
    Parts, InspectorWords,
    testing::Values(
        WordsCase{"Goal",
                  [](SceneObject& o) { o.AddComponent<MorvanePuzzle::Goal>(); },
                  {"同じCodeを持つゴールに向かう", "Codeによって変える色",
                   "Code Colorによって着色される色", "_scaleRoot"}},
        WordsCase{"Mover",
                  [](SceneObject& o) { o.AddComponent<MorvanePuzzle::Mover>(); },
                  {"同じCodeを持つゴールに向かう", "Codeによって変える色",
                   "Code Colorによって着色される色"}},
        WordsCase{"Level",
                  [](SceneObject& o) { o.AddComponent<MorvanePuzzle::Level>(); },
                  {"0が無、1が床。最大6個を用意可能。"}},
        WordsCase{"Heaper",
                  [](SceneObject& o) { o.AddComponent<Olvarn::Heaper>(); },
                  {"オブジェクトを山盛りにするコンポーネント",
                   "未指定ならこのコンポーネント以下に配置する",
                   "山盛りにしたいオブジェクトの原点の範囲"}},
        WordsCase{"GraphicColorController",
                  [](SceneObject& o) { o.AddComponent<Olvarn::UI::GraphicColorController>(); },
                  {"一括で色を変えたいUI要素", "Find self and children"}},
        WordsCase{"DoodleCollider2DMaker",
                  [](SceneObject& o) { o.AddComponent<Olvarn::DoodleCollider2DMaker>(); },
                  {"コライダーの線の太さ"}},
        WordsCase{"TwoPointArrow",
                  [](SceneObject& o) { o.AddComponent<Olvarn::TwoPointArrow>(); },
                  {"負数を選択するとアニメーション方向を逆にできる"}},
        WordsCase{
            "Tilter", [](SceneObject& o) { o.AddComponent<Olvarn::Tilter>(); }, {"傾けたい確度"}},
        WordsCase{"SiblingSetter",
                  [](SceneObject& o) { o.AddComponent<Olvarn::SiblingSetter>(); },
                  {"Hierarchy内での順番を固定するコンポーネント。負数を設定すると最後になる。"}},
        WordsCase{"ScalabilityAdWrapper",
                  [](SceneObject& o) { o.AddComponent<Harlune::ScalabilityAdWrapper>(); },
                  {"画面の四隅10秒長押しでデバッグを表示"}},
        WordsCase{"HiddenGesture",
                  [](SceneObject& o) { o.AddComponent<Olvarn::HiddenCommand>(); },
                  {"この秒数の間、画面の4隅を長押しし続けると隠しコマンドが発動する。",
                   "隠しコマンドが実行された際に呼ばれるコールバック"}},
        WordsCase{"FlagsAttribute",
                  [](SceneObject& o) { o.AddComponent<Sided>(); },
                  {"Sided._sides Left", "Sided._sides Right", "Sided._sides Top"}}),
    [](const testing::TestParamInfo<WordsCase>& row) { return row.param.name; });

TEST_F(InspectorTest, AFieldEditedByPressesIsWhatTheGameSees) {
    SceneObject& board = world.CreateObject("Board");
    auto& goal = world.CreateObject("Goal", &board.transform()).AddComponent<MorvanePuzzle::Goal>();
    auto& sided = board.AddComponent<Sided>();
    PressToggleKey();
    Tap("Board");  // selects it and shows its children
    EXPECT_EQ(inspector().selected(), &board);
    Tap("Sided._sides Top");
    // Left is set from the start, so ticking Top gives 1 | 4 = 5. The casts let a failure print
    // plain numbers.
    EXPECT_EQ(static_cast<int>(sided._sides),
              static_cast<int>(Side::Left) | static_cast<int>(Side::Top))
        << "a flag's check box adds its bit and keeps the others";
    // A child's key is its path from the root. The entry is there to tap because selecting Board
    // has opened its children.
    Tap("Board/Goal");
    ASSERT_EQ(inspector().selected(), &goal.sceneObject());
    Tap("Goal._code +");
    Tap("Goal._code +");
    Tap("Goal._code -");
    // Two steps up and one down from 0 leave 1, so both buttons are tried.
    EXPECT_EQ(goal.code(), 1);
}

TEST_F(InspectorTest, ACommandButtonRunsTheComponentsCommand) {
    SceneObject& panel = world.CreateObject("Panel");
    auto& controller = panel.AddComponent<Olvarn::UI::GraphicColorController>();
    // The image must exist before the command is tapped, as the command collects the graphics it
    // finds at that moment.
    auto& title = world.CreateObject("Title", &panel.transform()).AddComponent<Image>();
    inspector().Select(&panel);
    PressToggleKey();
    Tap("Find self and children");
    // SetColor reaches only graphics the controller has recorded, so the title turns green only if
    // the tap really ran the command.
    controller.SetColor({0, 1, 0, 1});
    EXPECT_EQ(title.color(), (Color{0, 1, 0, 1})) << "the command found the panel's graphic";
}

TEST_F(InspectorTest, ACommandBelowManyFieldsIsInReachOfATap) {
    // A heap among a scene of other objects: the hierarchy has entries to list as well.
    for (int i = 0; i < 12; ++i) world.CreateObject("Prop " + std::to_string(i));
    SceneObject& rock = world.CreateTemplateObject("Rock");
    SceneObject& pile = world.CreateObject("Pile");
    auto& heaper = pile.AddComponent<Olvarn::Heaper>();
    // Sets the fields by name, as a data file would name them. The template argument spells out
    // the field's type, hence EngineObject* although rock is a SceneObject.
    testing_support::SetField<EngineObject*>(heaper, "_object", &rock);
    testing_support::SetField<std::int32_t>(heaper, "_amount", 5);
    inspector().Select(&pile);
    PressToggleKey();
    Tap("Heap");
    // The amount set above is 5, so one run of the command leaves five copies of the rock.
    EXPECT_EQ(heaper.heaped().size(), 5u);
}

TEST_F(InspectorTest, APressOnTheInspectorDoesNotReachTheGame) {
    auto& canvas = world.CreateObject("Canvas").AddComponent<Canvas>();
    canvas.sceneObject().AddComponent<UiRaycaster>();
    auto& game = world.CreateObject("Game", &canvas.transform()).AddComponent<Image>();
    // The image covers the whole screen, so a press that the inspector does not take lands on it
    // and is counted.
    game.rectTransform().SetSizeDelta({kWidth, kHeight});
    auto& presses = game.sceneObject().AddComponent<PressCounter>();
    PressToggleKey();
    // Kept for the last tap, when the inspector is closed and can no longer say where the entry
    // was.
    const Rect entry = Shown("Canvas");
    script->Tap(0, entry.center());  // a finger, with no hover before it
    Frames(4);
    EXPECT_EQ(presses.presses, 0);
    // The point (536, 4) is the bottom right corner, as y counts from the bottom.
    script->Tap(0, {kWidth - 4.f, 4.f});  // clear of the window
    Frames(4);
    EXPECT_EQ(presses.presses, 1);
    PressToggleKey();
    // The very spot that was blocked before now reaches the game, taking the count from 1 to 2.
    script->Tap(0, entry.center());
    Frames(4);
    EXPECT_EQ(presses.presses, 2) << "closed, it takes nothing";
}

TEST_F(InspectorTest, GizmosAreDrawnWhileItIsOpen) {
    auto& counter = world.CreateObject("Marker").AddComponent<GizmoCounter>();
    world.CreateObject("Pile").AddComponent<Olvarn::Heaper>();
    SceneObject& eye = world.CreateObject("Camera");
    eye.AddComponent<Camera>();
    eye.transform().SetPosition({0, 2, -6});
    Frames(2);
    EXPECT_EQ(counter.drawn, 0);
    // Taken while the inspector is closed, as the measure for the frame drawn once it is open.
    const std::size_t closedVertices = world.System<RenderSystem>().lastFrame().vertices.size();
    PressToggleKey();
    EXPECT_GT(counter.drawn, 0);
    EXPECT_GT(world.System<RenderSystem>().lastFrame().vertices.size(), closedVertices)
        << "the heap's red box is drawn over the world";
    counter.sceneObject().SetActive(false);
    // Read after the object is switched off and before more frames run. The inspector stays open,
    // so only the object's inactivity can keep the count still.
    const int drawn = counter.drawn;
    Frames(2);
    EXPECT_EQ(counter.drawn, drawn) << "inactive objects draw no gizmos";
}

}  // namespace
