/*
 * Checks how documents become objects in a World and how objects become documents again. Text goes
 * straight to the DataFile readers, or sits in files that Resources and SceneFiles find by path;
 * templates end up in the world's template store and scenes in the active scene. The DataFile Load
 * functions answer a bad document with one logged error line and null or false, so a LogCapture
 * has to exist before the call it watches. The roots, the resource cache and Marker::createdCount
 * are shared by the whole process, so the fixture resets them around its tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <thread>

#include "engine/assets/DataFile.h"
#include "engine/assets/SceneFiles.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "tests/assets/TestComponents.h"
#include "tests/support/TempDirectory.h"

namespace {

using namespace engine;
using assets_test::Beacon;
using assets_test::Marker;
using assets_test::Palette;
namespace fs = std::filesystem;

// Gives a test its own folder and its own world. TearDown runs before the members are destroyed,
// so the world is still alive while cached templates are unloaded.
class DataFileTest : public ::testing::Test {
protected:
    // Runs once for DataFileTest and, being inherited, again for BadDocumentTest, so both steps
    // have to stand a repeat; the name check keeps the layer from being defined twice.
    static void SetUpTestSuite() {
        assets_test::RegisterTestTypes();
        if (Layers::NameToLayer("Floor") < 0) Layers::Define(8, "Floor");
    }
    // Marker::createdCount is static and would otherwise carry the hooks of earlier tests into the
    // counts that a test expects.
    void SetUp() override {
        Resources::SetRoot(_dir.path() / "Resources");
        SceneFiles::SetRoot(_dir.path() / "Scenes");
        Marker::createdCount = 0;
    }
    void TearDown() override {
        // Several tests write their own file under the same resource path, such as Levels/Piece,
        // so nothing cached may outlive a test.
        Resources::UnloadAll();
        Resources::SetRoot({});
        SceneFiles::SetRoot({});
    }
    // Names are relative to the test's folder, so a resource needs the Resources/ prefix and a
    // scene the Scenes/ prefix. The stream is a temporary that closes at the end of its statement,
    // so the file is complete before the next line loads it. Binary mode keeps a line feed as one
    // byte, so the file holds exactly the given text.
    void Write(const std::string& name, const std::string& text) {
        const fs::path file = _dir.path() / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // The const_cast lets this helper be const; it only counts. Zero after a refused load shows
    // that no half-built tree stayed behind.
    [[nodiscard]] std::size_t StoreRoots() const {
        return const_cast<World&>(_world).templateStore().roots().size();
    }

    testing_support::TempDirectory _dir;
    World _world;
};

// A level that mixes the accepted spellings: a layer by name, rotations as three Euler degrees and
// as a four-part quaternion, colours as hex text and as numbers. Goal holds Marker, Beacon,
// Marker, and an index counts components of the named type alone, so Marker with index 1 is the
// third component in the list.
constexpr const char* kLevel = R"({
  "name": "Level",
  "layer": "Floor",
  "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2]},
  "components": [{"type": "Marker", "fields": {
      "_code": 7, "_speed": 2.5, "_on": true, "_label": "关卡", "_offset": [1, 0, -1],
      "_size": [3, 4], "_plane": [0, 0, 1, 2], "_turn": [0, 0, 0, 1], "_tint": "#FF8000",
      "_mode": 2, "_target": {"ref": "Level/Board/Goal"},
      "_partner": {"ref": "Level/Board/Goal"},
      "_anchor": {"ref": "Level/Board"},
      "_partners": [{"ref": "Level/Board/Goal", "component": "Marker", "index": 1}, null],
      "_spots": [{"cell": [1, 2], "tags": [3, 4]}, {}],
      "_serial": 9007199254740993, "_weight": 0.1, "_key": "k", "_cell": [-3, 4], "_voxel": [1, -2, 3],
      "_area": {"center": [1, 2, 3], "size": [4, 6, 8]}, "_suit": "Red | Green", "_gait": "Fast"}}],
  "children": [
    {"name": "Board", "active": false, "children": [
      {"name": "Goal", "transform": {"rotation": [0, 0, 0.7071068, 0.7071068]},
       "components": [{"type": "Marker", "enabled": false, "fields": {"_code": 1}},
                      {"type": "Beacon"},
                      {"type": "Marker", "fields": {"_code": 2, "_tint": [0.5, 0.25, 0, 1]}}]}]}]
})";

// The fields of kLevel beyond 32-bit numbers and float vectors.
void ExpectWiderFields(const Marker& m) {
    // The number is 2^53 + 1; on a way through double it would come back as 9007199254740992.
    EXPECT_EQ(m._serial, 9007199254740993LL) << "beyond what a double holds exactly";
    EXPECT_EQ(m._weight, 0.1) << "kept as a double, not rounded through float";
    EXPECT_EQ(m._key, 'k');
    EXPECT_EQ(m._cell, IVec2(-3, 4));
    EXPECT_EQ(m._voxel, IVec3(1, -2, 3));
    EXPECT_EQ(m._area.center, Vec3(1, 2, 3));
    EXPECT_EQ(m._area.size(), Vec3(4, 6, 8));
    // 'Red | Green' combines two flags into one value: 5 is 1 and 4 together.
    EXPECT_EQ(m._suit, static_cast<assets_test::Suit>(5));
    EXPECT_EQ(m._gait, assets_test::Gait::Fast);
}

TEST_F(DataFileTest, TemplateWithNestedChildrenIsBuiltInTheStoreWithoutHooks) {
    SceneObject& root = DataFile::ReadTemplate(_world, kLevel, "Levels/Level01.json");
    EXPECT_EQ(root.scene(), &_world.templateStore());
    EXPECT_EQ(root.name(), "Level");
    EXPECT_EQ(root.layer(), 8);
    EXPECT_EQ(root.transform().localPosition(), Vec3(1, 2, 3));
    EXPECT_NEAR(root.transform().localEulerAngles().y, 90.f, 1e-3f);
    EXPECT_EQ(root.transform().localScale(), Vec3(2));
    ASSERT_EQ(root.transform().childCount(), 1);
    SceneObject& board = root.transform().GetChild(0).sceneObject();
    EXPECT_FALSE(board.activeSelf());
    SceneObject& goal = board.transform().GetChild(0).sceneObject();
    // The quaternion [0, 0, 0.7071068, 0.7071068] is a quarter turn about z, as twice the arcsine
    // of 0.7071 is 90 degrees. The way back to degrees rounds, hence the tolerance.
    EXPECT_NEAR(goal.transform().localEulerAngles().z, 90.f, 1e-3f);
    const auto goalMarkers = goal.GetComponents<Marker>();
    ASSERT_EQ(goalMarkers.size(), 2u);
    EXPECT_FALSE(goalMarkers[0]->enabled());
    EXPECT_EQ(goalMarkers[1]->_tint, (Color{0.5f, 0.25f, 0, 1}));

    const Marker& m = *root.GetComponent<Marker>();
    EXPECT_EQ(m._code, 7);
    EXPECT_FLOAT_EQ(m._speed, 2.5f);
    EXPECT_TRUE(m._on);
    EXPECT_EQ(m._label, "关卡");
    EXPECT_EQ(m._offset, Vec3(1, 0, -1));
    EXPECT_EQ(m._size, Vec2(3, 4));
    EXPECT_EQ(m._plane, Vec4(0, 0, 1, 2));
    // Six hex digits leave the alpha out, and it becomes 1; the middle pair 80 is 128 of 255.
    EXPECT_EQ(m._tint, (Color{1, 128 / 255.f, 0, 1}));
    EXPECT_EQ(m._mode, assets_test::Mode::Run);
    EXPECT_EQ(m._target.get(), &goal);
    EXPECT_EQ(m._partner.get(), goalMarkers[0]);  // the first Marker of the object
    EXPECT_EQ(m._anchor.get(), &board.transform());
    // A null in the list keeps its place as an unset handle, so the size stays 2 and later
    // positions do not shift.
    ASSERT_EQ(m._partners.size(), 2u);
    EXPECT_EQ(m._partners[0].get(), goalMarkers[1]);
    EXPECT_FALSE(m._partners[1].IsSet());
    ASSERT_EQ(m._spots.size(), 2u);
    EXPECT_EQ(m._spots[0].cell, Vec2(1, 2));
    EXPECT_EQ(m._spots[0].tags, (std::vector<std::int32_t>{3, 4}));
    // The second element is an empty object, which is accepted: it still makes an element, with no
    // tags in it.
    EXPECT_TRUE(m._spots[1].tags.empty());
    ExpectWiderFields(m);
    EXPECT_EQ(Marker::createdCount, 0);
}

TEST_F(DataFileTest, InstancingRemapsReferencesInsideTheTemplate) {
    SceneObject& root = DataFile::ReadTemplate(_world, kLevel, "Levels/Level01.json");
    SceneObject& copy = _world.Instantiate(root);
    EXPECT_EQ(copy.scene(), &_world.activeScene());
    const Marker& m = *copy.GetComponent<Marker>();
    SceneObject& board = copy.transform().GetChild(0).sceneObject();
    SceneObject& goal = board.transform().GetChild(0).sceneObject();
    // The handles in the template point at the template's own Goal and Board. The copy has to
    // point at its own, or a change made through it would reach the template.
    EXPECT_EQ(m._target.get(), &goal);
    EXPECT_EQ(m._partner.get(), goal.GetComponent<Marker>());
    EXPECT_EQ(m._anchor.get(), &board.transform());
    EXPECT_EQ(m._partners[0].get(), goal.GetComponents<Marker>()[1]);
    EXPECT_EQ(m._code, 7);
    ExpectWiderFields(m);
    EXPECT_EQ(Marker::createdCount, 1);  // the copy's root; the rest sit under the inactive board
}

TEST_F(DataFileTest, TemplateReferencesPointAtTheLoadedTemplateRoot) {
    Write("Resources/Levels/Piece.json",
          R"({"name": "Piece", "components": [{"type": "Marker"}]})");
    Write("Resources/Text/names.txt", "Ann\n");
    Write("Resources/Levels/Holder.json",
          R"({"name": "Holder", "components": [{"type": "Marker", "fields": {
        "_target": {"template": "Levels/Piece"}, "_partner": {"template": "Levels/Piece"},
        "_notes": "Text/names"}}]})");
    // Building Holder needs the root of Piece, so Piece is loaded on the way. The explicit load
    // below returns the same root, not a second build, which is why the pointers can be compared.
    SceneObject* holder = Resources::LoadTemplate("Levels/Holder");
    ASSERT_TRUE(holder);
    SceneObject* piece = Resources::LoadTemplate("Levels/Piece");
    ASSERT_TRUE(piece);
    EXPECT_EQ(piece->scene(), &_world.templateStore());
    const Marker& m = *holder->GetComponent<Marker>();
    EXPECT_EQ(m._target.get(), piece);
    // A template reference in a component field means the component of that type on the template's
    // root.
    EXPECT_EQ(m._partner.get(), piece->GetComponent<Marker>());
    ASSERT_TRUE(m._notes);
    EXPECT_EQ(m._notes->text(), "Ann\n");

    // A copy of the holder still points at the template, which is not part of the copied tree.
    SceneObject& copy = _world.Instantiate(*holder);
    EXPECT_EQ(copy.GetComponent<Marker>()->_target.get(), piece);
}

TEST_F(DataFileTest, AsyncTemplateLoadsAreBuiltOnTheMainThreadInAFrame) {
    Write("Resources/Levels/Piece.json",
          R"({"name": "Piece", "components": [{"type": "Marker"}]})");
    Write("Resources/Levels/Broken.json",
          R"({"name": "Broken", "components": [{"type": "Nope"}]})");
    auto piece = Resources::LoadAsync("Levels/Piece");
    auto broken = Resources::LoadAsync("Levels/Broken");
    EXPECT_EQ(StoreRoots(), 0u);
    LogCapture log;
    // Loading finishes in its own time, so frames are run until both requests are done. The limit
    // of 5000 turns, at a millisecond or more each, keeps a load that never finishes from hanging
    // the test: after some five seconds or more it goes on to its assertions.
    for (int i = 0; i < 5000 && !(piece->isDone() && broken->isDone()); ++i) {
        _world.RunFrame(1.f / 60.f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(piece->isDone());
    auto templ = std::dynamic_pointer_cast<TemplateAsset>(piece->asset());
    ASSERT_TRUE(templ);
    EXPECT_EQ(templ->root()->scene(), &_world.templateStore());
    // The asynchronous result is cached under the same path, so a plain load gives the very same
    // root.
    EXPECT_EQ(Resources::LoadTemplate("Levels/Piece"), templ->root());
    // A failed load still becomes done, with no asset and one logged line. The single root in the
    // store is then Piece, so Broken left nothing there.
    EXPECT_EQ(broken->asset(), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(
        LogLevel::Error,
        "template 'Levels/Broken.json': /components/0/type: unknown component type 'Nope'"));
    EXPECT_EQ(StoreRoots(), 1u);
    EXPECT_EQ(Marker::createdCount, 0);
}

TEST_F(DataFileTest, SettingsAssetsLoadByTheirType) {
    Write("Resources/Levels/Piece.json", R"({"name": "Piece"})");
    Write("Resources/Text/names.txt", "Ann\n");
    Write("Resources/Palette.json", R"({"type": "Palette", "fields": {
        "_colors": ["#000000", [1, 1, 1]], "_prefab": {"template": "Levels/Piece"}, "_names": "Text/names"}})");
    auto palette = Resources::Load<Palette>("Palette");
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->path(), "Palette");
    EXPECT_EQ(palette->_colors, (std::vector<Color>{Color::Black(), Color::White()}));
    // The file does not give _count, so the 3 is the value Palette itself starts with.
    EXPECT_EQ(palette->_count, 3);
    EXPECT_EQ(palette->_prefab.get(), Resources::LoadTemplate("Levels/Piece"));
    EXPECT_EQ(palette->_names->text(), "Ann\n");

    const std::string written = DataFile::WriteSettingsAsset(*palette);
    auto again = DataFile::ReadSettingsAsset(written, "Palette.json");
    EXPECT_EQ(DataFile::WriteSettingsAsset(*again), written);
}

TEST_F(DataFileTest, SceneHooksRunAfterTheWholeSceneIsBuiltAndResolved) {
    // The first object refers to the last one: resolved before any created hook runs.
    const char* scene = R"({"objects": [
        {"name": "First", "components": [{"type": "Marker", "fields": {"_partner": {"ref": "Last"}}}]},
        {"name": "Last", "components": [{"type": "Marker", "fields": {"_partner": {"ref": "First"}}}]}]})";
    const auto roots = DataFile::ReadScene(_world, scene, "Game.json");
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0]->scene(), &_world.activeScene());
    EXPECT_TRUE(roots[0]->activeInHierarchy());
    EXPECT_EQ(Marker::createdCount, 2);
    // The flag tells whether the handle was set when the hook ran. First refers forward to Last,
    // so it is true only if the handle is resolved before the hook of First.
    EXPECT_TRUE(roots[0]->GetComponent<Marker>()->partnerSetWhenCreated);
    EXPECT_EQ(roots[0]->GetComponent<Marker>()->_partner.get(), roots[1]->GetComponent<Marker>());
    EXPECT_EQ(StoreRoots(), 0u);
}

TEST_F(DataFileTest, LoadSceneByBuildIndex) {
    Write("Scenes/BuildList.json", R"({"scenes": ["Title", "Levels/Game"]})");
    Write("Scenes/Title.json", R"({"objects": [{"name": "Logo"}]})");
    Write("Scenes/Levels/Game.json", R"({"objects": [{"name": "Board"}, {"name": "Camera"}]})");
    // Reads the build list and lets the world load a scene by its position there: 1 is
    // Levels/Game, found as Scenes/Levels/Game.json.
    ASSERT_TRUE(InstallSceneLoading(_world));
    EXPECT_EQ(_world.buildList(), (std::vector<std::string>{"Title", "Levels/Game"}));
    _world.LoadScene(1);
    EXPECT_EQ(_world.activeScene().buildIndex(), 1);
    ASSERT_EQ(_world.activeScene().roots().size(), 2u);
    EXPECT_EQ(_world.activeScene().roots()[1]->name(), "Camera");
    _world.LoadScene(0);
    ASSERT_EQ(_world.activeScene().roots().size(), 1u);
    EXPECT_EQ(_world.activeScene().roots()[0]->name(), "Logo");

    Write("Scenes/Title.json", R"({"objects": [{"name": 3}]})");
    LogCapture log;
    // Title was loaded before, yet the changed text takes effect, so the file is read anew. The
    // refusal does not bring the former scene back: the active scene is left empty.
    _world.LoadScene(0);
    EXPECT_TRUE(_world.activeScene().roots().empty());
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(
        log.Contains(LogLevel::Error, "scene 'Title.json': /objects/0/name: expected a string"));
}

TEST_F(DataFileTest, BadBuildListIsReportedAndLeavesNoScenes) {
    Write("Scenes/BuildList.json", R"({"scenes": ["Title", "../../etc/passwd"]})");
    LogCapture log;
    // One bad entry discards the whole list, the good Title included, so that even index 0 is out
    // of range below.
    EXPECT_FALSE(InstallSceneLoading(_world));
    EXPECT_TRUE(_world.buildList().empty());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "build list 'BuildList.json': /scenes/1: "));
    EXPECT_THROW(_world.LoadScene(0), IndexOutOfRangeError);
}

TEST_F(DataFileTest, WritingThenReadingGivesTheSameDocument) {
    SceneObject& root = DataFile::ReadTemplate(_world, kLevel, "Levels/Level01.json");
    const std::string written = DataFile::WriteTemplate(root);
    SceneObject& again = DataFile::ReadTemplate(_world, written, "Levels/Again.json");
    // Two written texts are compared, so a field that the writer dropped both times would go
    // unnoticed here; the searches below make sure that a few kinds of value are really written.
    EXPECT_EQ(DataFile::WriteTemplate(again), written);
    EXPECT_NE(written.find(R"("ref": "Level/Board/Goal")"), std::string::npos) << written;
    EXPECT_NE(written.find(R"("index": 1)"), std::string::npos) << written;
    EXPECT_NE(written.find(R"("_suit": "Red | Green")"), std::string::npos)
        << "flags by name: " << written;
    EXPECT_NE(written.find(R"("_gait": "Fast")"), std::string::npos) << written;
    EXPECT_NE(written.find(R"("_key": "k")"), std::string::npos) << written;

    _world.Instantiate(root);
    // The rename makes the two top objects distinct, so their inner references get paths of their
    // own. With two roots named Level the paths would be ambiguous and written as null.
    _world.Instantiate(root).SetName("Level 2");
    const std::string scene = DataFile::WriteScene(_world.activeScene());
    // A second world starts with an empty active scene, so the text written from it holds just
    // what was read.
    World other;
    DataFile::ReadScene(other, scene, "Dump.json");
    EXPECT_EQ(DataFile::WriteScene(other.activeScene()), scene);
    EXPECT_NE(scene.find(R"("ref": "Level 2/Board/Goal")"), std::string::npos) << scene;
}

// Rotations given as Euler degrees at the edges of the float range, and quaternions of any
// length, come back from a write, a read and a second write unchanged, as one finite unit
// quaternion.
TEST_F(DataFileTest, ExtremeRotationsSurviveWriteReadWrite) {
    // The rows with three numbers are Euler degrees, those with four a quaternion. [2, 0, 0, 1]
    // has length 2.236 and becomes about [0.894, 0, 0, 0.447] at unit length. For [-3e38, 3e38, 1,
    // 0] the squares are near 9e76, far past the float range, so a length taken in float would be
    // infinite; [1e-38, -1e-45, 0] goes down to the subnormal floats.
    for (const char* rotation :
         {"[1e38, 0, 0]", "[0, -1e38, 1e38]", "[3.4e38, -3.4e38, 3.4e38]", "[1e-38, -1e-45, 0]",
          "[360, -720, 1080]", "[90, 90, 90]", "[-0.0, 1e7, 123456.789]", "[2, 0, 0, 1]",
          "[0.1, 0.2, 0.3, 0.4]", "[-3e38, 3e38, 1, 0]", "[1e-5, 0, 2e-6, 0]",
          "[0, 0.7071, 0, 0.7071]"}) {
        SCOPED_TRACE(rotation);
        const std::string text =
            Str(R"({"name": "Turned", "transform": {"rotation": )", rotation, "}}");
        SceneObject& first = DataFile::ReadTemplate(_world, text, "Turned.json");
        const Quat q = first.transform().localRotation();
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(q[i])) << i;
        EXPECT_NEAR(glm::length(q), 1.f, 1e-5f);
        // The first written text may differ from the input, since the rotation is now a unit
        // quaternion; from then on the text has to be stable.
        const std::string written = DataFile::WriteTemplate(first);
        SceneObject& again = DataFile::ReadTemplate(_world, written, "Again.json");
        EXPECT_EQ(DataFile::WriteTemplate(again), written);
    }
}

// A quaternion that is already of unit length is taken as written, to the bit.
TEST_F(DataFileTest, AUnitQuaternionReadsAsWritten) {
    SceneObject& root = DataFile::ReadTemplate(
        _world, R"({"transform": {"rotation": [0, 0, 0.7071068, 0.7071068]}})", "Turned.json");
    const Quat q = root.transform().localRotation();
    // Quat takes w first, while a document writes it last. The squares add up to about 1.00000005,
    // so dividing by the length could change the last bit, and the exact comparison would notice.
    EXPECT_EQ(q, Quat(0.7071068f, 0, 0, 0.7071068f));
}

// A UTF-8 byte-order mark at the start of a document, as some editors write, is no error.
TEST_F(DataFileTest, AByteOrderMarkAtTheStartIsAccepted) {
    SceneObject& root =
        DataFile::ReadTemplate(_world, "\xEF\xBB\xBF" + std::string(kLevel), "Levels/Level01.json");
    // The same level with and without the mark must write the same text, so the mark leaves no
    // trace in what was read.
    EXPECT_EQ(DataFile::WriteTemplate(root),
              DataFile::WriteTemplate(DataFile::ReadTemplate(_world, kLevel, "L.json")));
    Write("Scenes/BuildList.json",
          "\xEF\xBB\xBF"
          R"({"scenes": ["Title"]})");
    EXPECT_TRUE(InstallSceneLoading(_world));
}

TEST_F(DataFileTest, AmbiguousPathsAreWrittenAsNullWithAWarning) {
    SceneObject& root = DataFile::ReadTemplate(_world, kLevel, "Levels/Level01.json");
    _world.Instantiate(root);
    // Both copies are named Level, so Level/Board/Goal now fits two objects and could not be read
    // back to the right one.
    _world.Instantiate(root);
    LogCapture log;
    const std::string scene = DataFile::WriteScene(_world.activeScene());
    EXPECT_EQ(scene.find(R"("ref": "Level/Board/Goal")"), std::string::npos) << scene;
    EXPECT_TRUE(log.Contains(
        LogLevel::Warning,
        "/objects/0/components/0/fields/_target: the path 'Level/Board/Goal' is ambiguous"));
}

TEST_F(DataFileTest, ReferencesOutsideTheWrittenTreeAreWrittenAsNullWithAWarning) {
    SceneObject& outside = _world.CreateObject("Outside");
    SceneObject& object = _world.CreateObject("Holder");
    // Outside is another top object, not a child of Holder, so WriteTemplate, which covers
    // Holder's tree, has no path for it.
    object.AddComponent<Marker>()._target = Handle<SceneObject>(outside);
    LogCapture log;
    const std::string written = DataFile::WriteTemplate(object);
    EXPECT_NE(written.find(R"("_target": null)"), std::string::npos) << written;
    EXPECT_EQ(log.Count(LogLevel::Warning, "/components/0/fields/_target: 'Outside' is outside"),
              1);
}

TEST_F(DataFileTest, TemplateCyclesAreRefused) {
    Write(
        "Resources/A.json",
        R"({"name": "A", "components": [{"type": "Marker", "fields": {"_target": {"template": "B"}}}]})");
    Write(
        "Resources/B.json",
        R"({"name": "B", "components": [{"type": "Marker", "fields": {"_target": {"template": "A"}}}]})");
    LogCapture log;
    // Loading A needs B, and B needs A while A is still unfinished. The inner refusal is not
    // logged by itself: the file and field of each step are put in front as it is passed up, which
    // makes one line out of three steps.
    EXPECT_EQ(Resources::LoadTemplate("A"), nullptr);
    ASSERT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_EQ(log.lines().back().message,
              "template 'A.json': /components/0/fields/_target: template 'B.json': "
              "/components/0/fields/_target: "
              "template 'A.json': is already being loaded: the template references form a cycle");
    EXPECT_EQ(StoreRoots(), 0u);
}

TEST(DataFileWithoutAWorld, TemplateResourceIsRefusedNamingTheFile) {
    // This is a plain TEST because the fixture owns a world. A world left over from another test
    // would void the case, so that is checked first.
    ASSERT_EQ(World::CurrentOrNull(), nullptr);
    testing_support::TempDirectory dir;
    std::ofstream(dir.path() / "Piece.json") << R"({"name": "Piece"})";
    Resources::SetRoot(dir.path());
    LogCapture log;
    EXPECT_EQ(Resources::Load("Piece"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error, "template 'Piece.json': no world to build it in"), 1);
    Resources::SetRoot({});
}

TEST(DataFileAcrossWorlds, ACachedTemplateOfAnEndedWorldIsBuiltAgainInTheNewOne) {
    testing_support::TempDirectory dir;
    std::ofstream(dir.path() / "Piece.json") << R"({"name": "Piece"})";
    Resources::SetRoot(dir.path());
    {
        // The cache is not cleared between the two worlds, so a cached Piece would refer to a root
        // whose store has ended. Handing out that root again would give a dangling pointer, so the
        // second load has to build a new one.
        World first;
        ASSERT_NE(Resources::LoadTemplate("Piece"), nullptr);
    }
    World second;
    SceneObject* piece = Resources::LoadTemplate("Piece");
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->scene(), &second.templateStore());
    Resources::UnloadAll();
    Resources::SetRoot({});
}

// One row of the table: the name becomes part of the test's name, the text is the document, and
// the error is the complete log message, compared to the letter.
struct BadDocument {
    const char* name;
    const char* text;
    const char* error;
};

class BadDocumentTest : public DataFileTest, public ::testing::WithParamInterface<BadDocument> {};

TEST_P(BadDocumentTest, IsRefusedWithOneLineAndLeavesNothingBehind) {
    Write("Resources/Text/names.txt", "Ann\n");
    // Two rows name Palette where a template or a text is wanted. It has to exist, or they would
    // fail as missing resources instead of as the wrong kind.
    Write("Resources/Palette.json", R"({"type": "Palette"})");
    const BadDocument& bad = GetParam();
    LogCapture log;
    // The row's own first characters choose the reader: a text that starts with {"objects" is a
    // scene, and anything else goes to the template reader, even when it is not valid JSON.
    const bool isScene = std::string_view(bad.text).starts_with("{\"objects\"");
    if (isScene) {
        EXPECT_FALSE(DataFile::LoadScene(_world, bad.text, "Level07.json"));
        EXPECT_TRUE(_world.activeScene().roots().empty());
    } else {
        EXPECT_EQ(DataFile::LoadTemplate(_world, bad.text, "Level07.json"), nullptr);
    }
    // Counts lines of any level, so an extra warning fails as well.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    EXPECT_EQ(log.lines()[0].message, bad.error);
    EXPECT_EQ(StoreRoots(), 0u);
    // This matters for scenes such as LaterObjectFails: the first object and its Marker are good,
    // yet their hook may not run, since a later object is refused.
    EXPECT_EQ(Marker::createdCount, 0);
}

const BadDocument kBadDocuments[] = {
    {"SyntaxError", "{\"name\": \"A\",\n \"active\": tru}",
     "template 'Level07.json': line 2, column 15: syntax error while parsing value - invalid "
     "literal; last read: '\"active\": tru}'"},
    {"NumberOverflow", R"({"components": [{"type": "Beacon", "fields": {"_range": 1e400}}]})",
     "template 'Level07.json': number overflow parsing '1e400'"},
    {"SceneNumberOverflow", R"({"objects": [{"transform": {"position": [0, -1e400, 0]}}]})",
     "scene 'Level07.json': number overflow parsing '-1e400'"},
    {"NotAnObject", "[1, 2]", "template 'Level07.json': /: expected an object"},
    {"UnknownObjectMember", R"({"name": "A", "colour": 1})",
     "template 'Level07.json': /colour: unknown member of an object"},
    {"UnknownType", R"({"components": [{"type": "Nope"}]})",
     "template 'Level07.json': /components/0/type: unknown component type 'Nope'"},
    {"TransformAsComponent", R"({"components": [{"type": "Transform"}]})",
     "template 'Level07.json': /components/0/type: the transform is given by the object's "
     "\"transform\" member"},
    {"MissingType", R"({"components": [{"fields": {}}]})",
     "template 'Level07.json': /components/0: the component has no \"type\""},
    {"UnknownField", R"({"components": [{"type": "Marker", "fields": {"_cdoe": 1}}]})",
     "template 'Level07.json': /components/0/fields/_cdoe: unknown field"},
    {"UnknownStructMember",
     R"({"components": [{"type": "Marker", "fields": {"_spots": [{"cel": [1, 2]}]}}]})",
     "template 'Level07.json': /components/0/fields/_spots/0/cel: unknown field"},
    {"IntegerExpected",
     R"({"objects": [{}, {}, {}, {"components": [{"type": "Beacon"}, {"type": "Marker", "fields": {"_code": "7"}}]}]})",
     "scene 'Level07.json': /objects/3/components/1/fields/_code: expected an integer"},
    {"FractionIsNoInteger", R"({"components": [{"type": "Marker", "fields": {"_code": 1.5}}]})",
     "template 'Level07.json': /components/0/fields/_code: expected an integer"},
    {"IntegerOutOfRange",
     R"({"components": [{"type": "Marker", "fields": {"_mode": 4294967296}}]})",
     "template 'Level07.json': /components/0/fields/_mode: integer 4294967296 is outside the "
     "32-bit range"},
    {"Int64OutOfRange",
     R"({"components": [{"type": "Marker", "fields": {"_serial": 9223372036854775808}}]})",
     "template 'Level07.json': /components/0/fields/_serial: integer 9223372036854775808 is "
     "outside the 64-bit range"},
    {"CharOfTwoBytes", R"({"components": [{"type": "Marker", "fields": {"_key": "ab"}}]})",
     "template 'Level07.json': /components/0/fields/_key: expected a string of one character (one "
     "byte)"},
    {"IntegerVectorElement",
     R"({"components": [{"type": "Marker", "fields": {"_voxel": [1, 2.5, 3]}}]})",
     "template 'Level07.json': /components/0/fields/_voxel/1: expected an integer"},
    {"IntegerVectorSize", R"({"components": [{"type": "Marker", "fields": {"_cell": [1, 2, 3]}}]})",
     "template 'Level07.json': /components/0/fields/_cell: expected integers [x, y]"},
    {"BoxMember",
     R"({"components": [{"type": "Marker", "fields": {"_area": {"centre": [0, 0, 0]}}}]})",
     "template 'Level07.json': /components/0/fields/_area/centre: unknown field"},
    {"UnknownEnumName",
     R"({"components": [{"type": "Marker", "fields": {"_suit": "Red | Pink"}}]})",
     "template 'Level07.json': /components/0/fields/_suit: 'Pink' is not a name of "
     "assets_test::Suit ('None', 'Red', 'Blue', 'Green')"},
    {"CombinedPlainEnum",
     R"({"components": [{"type": "Marker", "fields": {"_gait": "Slow|Fast"}}]})",
     "template 'Level07.json': /components/0/fields/_gait: assets_test::Gait is not a flags "
     "enumeration: give one name, not 'Slow|Fast'"},
    {"EnumOfWrongType", R"({"components": [{"type": "Marker", "fields": {"_gait": true}}]})",
     "template 'Level07.json': /components/0/fields/_gait: expected a name of assets_test::Gait or "
     "an integer"},
    {"BoolExpected", R"({"active": 1})",
     "template 'Level07.json': /active: expected true or false"},
    {"NumberExpected", R"({"components": [{"type": "Beacon", "fields": {"_range": "far"}}]})",
     "template 'Level07.json': /components/0/fields/_range: expected a number"},
    {"FloatOutOfRange", R"({"components": [{"type": "Beacon", "fields": {"_range": 1e300}}]})",
     "template 'Level07.json': /components/0/fields/_range: number 1e+300 is outside the float "
     "range"},
    {"VectorSize", R"({"transform": {"position": [1, 2]}})",
     "template 'Level07.json': /transform/position: expected [x, y, z]"},
    {"VectorElement", R"({"transform": {"scale": [1, "2", 3]}})",
     "template 'Level07.json': /transform/scale/1: expected [x, y, z]"},
    {"RotationSize", R"({"transform": {"rotation": [1, 2]}})",
     "template 'Level07.json': /transform/rotation: expected Euler degrees [x, y, z] or a "
     "quaternion [x, y, z, w]"},
    {"ZeroQuaternion", R"({"transform": {"rotation": [0, 0, 0, 0]}})",
     "template 'Level07.json': /transform/rotation: a quaternion of length zero is no rotation"},
    {"BadColour", R"({"components": [{"type": "Marker", "fields": {"_tint": "#12345G"}}]})",
     "template 'Level07.json': /components/0/fields/_tint: expected a colour [r, g, b, a] or "
     "\"#RRGGBB\" / \"#RRGGBBAA\""},
    {"UnknownLayer", R"({"layer": "Lava"})",
     "template 'Level07.json': /layer: unknown layer 'Lava'"},
    {"LayerOutOfRange", R"({"layer": 40})",
     "template 'Level07.json': /layer: layer 40 is outside 0..31"},
    {"ArrayExpected", R"({"components": [{"type": "Marker", "fields": {"_partners": {}}}]})",
     "template 'Level07.json': /components/0/fields/_partners: expected an array"},
    {"ReferenceToNothing",
     R"({"name": "Level", "children": [{"name": "Board"}], "components": [{"type": "Marker", "fields": {"_target": {"ref": "Level/Board/Goal 1"}}}]})",
     "template 'Level07.json': /components/0/fields/_target: reference 'Level/Board/Goal 1' "
     "resolves to nothing: 'Level/Board' has no child named 'Goal 1'"},
    {"ReferenceToNoTop",
     R"({"objects": [{"name": "A", "components": [{"type": "Marker", "fields": {"_target": {"ref": "B"}}}]}]})",
     "scene 'Level07.json': /objects/0/components/0/fields/_target: reference 'B' resolves to "
     "nothing: the document has no top object named 'B'"},
    {"AmbiguousReference",
     R"({"name": "L", "children": [{"name": "G"}, {"name": "G"}], "components": [{"type": "Marker", "fields": {"_target": {"ref": "L/G"}}}]})",
     "template 'Level07.json': /components/0/fields/_target: reference 'L/G' is ambiguous: 'L' has "
     "2 children named 'G'"},
    {"ReferenceOfWrongType",
     R"({"name": "L", "children": [{"name": "G", "components": [{"type": "Beacon"}]}], "components": [{"type": "Marker", "fields": {"_partner": {"ref": "L/G"}}}]})",
     "template 'Level07.json': /components/0/fields/_partner: 'L/G' has no assets_test::Marker"},
    {"ReferenceToMissingComponent",
     R"({"name": "L", "components": [{"type": "Marker", "fields": {"_partner": {"ref": "L", "component": "Marker", "index": 1}}}]})",
     "template 'Level07.json': /components/0/fields/_partner: 'L' has no component 'Marker' number "
     "1"},
    {"ReferenceComponentOfWrongType",
     R"({"name": "L", "components": [{"type": "Beacon"}, {"type": "Marker", "fields": {"_partner": {"ref": "L", "component": "Beacon"}}}]})",
     "template 'Level07.json': /components/1/fields/_partner: component 'Beacon' of 'L' is not a "
     "assets_test::Marker"},
    {"ReferenceSyntax", R"({"components": [{"type": "Marker", "fields": {"_target": "Board"}}]})",
     "template 'Level07.json': /components/0/fields/_target: expected a reference: null, {\"ref\": "
     "\"path/of/names\"} or {\"template\": \"resource path\"}"},
    {"ReferenceMember",
     R"({"name": "L", "components": [{"type": "Marker", "fields": {"_target": {"ref": "L", "comp": "X"}}}]})",
     "template 'Level07.json': /components/0/fields/_target/comp: unknown member of a reference"},
    {"MissingTemplate",
     R"({"components": [{"type": "Marker", "fields": {"_target": {"template": "Levels/Level99"}}}]})",
     "template 'Level07.json': /components/0/fields/_target: no template resource at "
     "'Levels/Level99'"},
    {"TemplateIsNoTemplate",
     R"({"components": [{"type": "Marker", "fields": {"_target": {"template": "Palette"}}}]})",
     "template 'Level07.json': /components/0/fields/_target: resource 'Palette' is a "
     "SettingsAsset, not a template"},
    {"TemplatePathClimbsOut",
     R"({"components": [{"type": "Marker", "fields": {"_target": {"template": "../secret"}}}]})",
     "template 'Level07.json': /components/0/fields/_target: Resources::Load: resource path "
     "'../secret' climbs out of the resource folder with '..'"},
    {"MissingAsset", R"({"components": [{"type": "Marker", "fields": {"_notes": "Text/none"}}]})",
     "template 'Level07.json': /components/0/fields/_notes: no resource at 'Text/none'"},
    {"AssetOfWrongKind", R"({"components": [{"type": "Marker", "fields": {"_notes": "Palette"}}]})",
     "template 'Level07.json': /components/0/fields/_notes: resource 'Palette' is a SettingsAsset, "
     "not a TextAsset"},
    {"SceneUnknownMember", R"({"objects": [], "lights": []})",
     "scene 'Level07.json': /lights: unknown member of a scene"},
    {"LaterObjectFails",
     R"({"objects": [{"name": "Fine", "components": [{"type": "Marker"}]}, {"name": "Bad", "components": [{"type": "Marker", "fields": {"_on": "yes"}}]}]})",
     "scene 'Level07.json': /objects/1/components/0/fields/_on: expected true or false"},
};

// Names the tests after their rows, where googletest would number them. A row's name may therefore
// hold just letters, digits and underscores, and must be unique in the table.
INSTANTIATE_TEST_SUITE_P(Documents, BadDocumentTest, ::testing::ValuesIn(kBadDocuments),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(DataFileTest, RunawayNestingIsRefused) {
    std::string text;
    // Builds well-formed JSON, 200 levels around an innermost empty object, so the refusal comes
    // from the depth limit of 100 and not from the syntax.
    for (int i = 0; i < 200; ++i) text += R"({"children": [)";
    text += "{}";
    for (int i = 0; i < 200; ++i) text += "]}";
    LogCapture log;
    EXPECT_EQ(DataFile::LoadTemplate(_world, text, "Deep.json"), nullptr);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].message.find("objects nest deeper than 100 levels"),
              std::string::npos);
    EXPECT_EQ(StoreRoots(), 0u);
}

TEST_F(DataFileTest, SettingsAssetErrors) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The third case is refused because a settings asset is no part of an object tree, so a path
    // of names has nowhere to start.
    const Case cases[] = {
        {R"({"type": "Nope"})",
         "settings asset 'S.json': /type: unknown settings asset type 'Nope'"},
        {R"({"type": "Palette", "fields": {"_count": true}})",
         "settings asset 'S.json': /fields/_count: expected an integer"},
        {R"({"type": "Palette", "fields": {"_prefab": {"ref": "X"}}})",
         "settings asset 'S.json': /fields/_prefab: a settings asset has no objects to refer to "
         "(use {\"template\": ...})"},
        {R"({"type": "Palette", "fields": {"_colors": [[1, 2]]}})",
         "settings asset 'S.json': /fields/_colors/0: expected a colour [r, g, b, a] or "
         "\"#RRGGBB\" / \"#RRGGBBAA\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // ReadSettingsAsset throws instead of logging, so the message is taken from the exception.
        // Without a throw the line after the call records a failure and the loop goes on with the
        // next case.
        try {
            (void)DataFile::ReadSettingsAsset(c.text, "S.json");
            ADD_FAILURE() << "accepted";
        } catch (const DataFileError& error) {
            EXPECT_STREQ(error.what(), c.error);
        }
    }
}

}  // namespace
