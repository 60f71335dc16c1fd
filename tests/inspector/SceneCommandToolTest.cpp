// The scene-command tool, run as a program on data files: a designer's command changes the file
// as the command says, and a refused run leaves the file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "tests/support/ProgramRun.h"
#include "tests/support/TempDirectory.h"

namespace {

using Json = nlohmann::json;
using testing_support::Quoted;

// The tests write a small JSON file into a temporary directory, run the tool on it as a separate
// process, and judge it by its exit code, its output and the file it leaves. This scene offers two
// commands on two components: Panel has one active and one inactive graphic below it, and Keeper
// has a child with a position that is easy to recognise.
constexpr const char* kScene = R"({"objects": [
  {"name": "Panel", "components": [{"type": "GraphicColorController", "fields": {"_color": [1, 0, 0, 1]}}],
   "children": [{"name": "Title", "components": [{"type": "Image"}]},
                {"name": "Hidden", "active": false, "components": [{"type": "Image"}]}]},
  {"name": "Keeper", "components": [{"type": "TransformKeeper"}],
   "children": [{"name": "Lid", "transform": {"position": [1, 2, 3]}}]}
]})";

// Both objects carry the same component, so the command's name alone does not say which one is
// meant.
constexpr const char* kTwoKeepers = R"({"objects": [
  {"name": "Left", "components": [{"type": "TransformKeeper"}], "children": [{"name": "A"}]},
  {"name": "Right", "components": [{"type": "TransformKeeper"}], "children": [{"name": "B"}]}
]})";

class SceneCommandTool : public testing::Test {
protected:
    // Binary mode keeps the bytes exactly as given. The stream is a temporary, closed at the end
    // of its statement, so the text is on disk before the tool opens the file.
    std::filesystem::path Write(const std::string& name, const std::string& text) {
        const auto path = directory.path() / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // SCENE_COMMAND is a macro holding the tool's path. The file is quoted here but the arguments
    // are passed on as they are, so callers put their own quotes round a command that contains
    // spaces.
    static testing_support::ProgramRun Run(const std::filesystem::path& file,
                                           const std::string& arguments) {
        return testing_support::RunProgram(std::string("'") + SCENE_COMMAND + "' " + Quoted(file) +
                                           " " + arguments);
    }
    // Returns a reference into the object passed in, which must therefore outlive the result. A
    // missing key or index makes at() throw, which fails the test.
    static const Json& Fields(const Json& object, std::size_t component = 0) {
        return object.at("components").at(component).at("fields");
    }

    testing_support::TempDirectory directory;
};

TEST_F(SceneCommandTool, FindSelfAndChildrenSavesEveryGraphicWithTheScene) {
    const auto scene = Write("Panel.json", kScene);
    const auto run = Run(scene, "'Find self and children'");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("ran 'Find self and children' on GraphicColorController of 'Panel'"),
              std::string::npos)
        << run.out;
    const Json written = Json::parse(Read(scene));
    const Json& targets = Fields(written.at("objects").at(0)).at("_targets");
    ASSERT_EQ(targets.size(), 2u) << "inactive graphics are included";
    EXPECT_EQ(targets[0].at("ref"), "Panel/Title");
    EXPECT_EQ(targets[1].at("ref"), "Panel/Hidden");
    EXPECT_EQ(Fields(written.at("objects").at(0)).at("_color"), Json::parse("[1.0, 0.0, 0.0, 1.0]"))
        << "the other fields are written back as they were";
    // Keeper had no fields in the input, yet its empty _records is there to read: the tool writes
    // out the fields of components it did not run on as well.
    EXPECT_TRUE(Fields(written.at("objects").at(1)).at("_records").empty())
        << "only the one component ran";
}

TEST_F(SceneCommandTool, SaveChildrenKeepsTheChildrensPosesInTheTemplate) {
    // A template: one object, its children below.
    const auto keeper = Write("Keeper.json", Json::parse(kScene).at("objects").at(1).dump());
    const auto run = Run(keeper, "'子改装を保存'");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    // Copied rather than bound as a reference, because the parsed document is a temporary that is
    // gone after this statement.
    const Json records = Fields(Json::parse(Read(keeper))).at("_records");
    ASSERT_EQ(records.size(), 1u);
    // References are paths that start at the file's root object.
    EXPECT_EQ(records[0].at("_transform").at("ref"), "Keeper/Lid");
    // Searched as text, so it does not matter where in _prs the position stands. dump() writes no
    // spaces, and the whole numbers of the input come back as floats: 1 as 1.0.
    EXPECT_EQ(records[0].at("_prs").dump().find("[1.0,2.0,3.0]") != std::string::npos, true)
        << records.dump();
}

TEST_F(SceneCommandTool, SetupNumberBundleFillsASettingsAsset) {
    const auto bundle = Write("Digits.json", R"({"type": "CharSpriteBundle", "fields": {}})");
    const auto run = Run(bundle, "'Setup Number Bundle'");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const Json list = Json::parse(Read(bundle)).at("fields").at("_dict").at("_list");
    std::string keys;
    for (const Json& pair : list) {
        keys += pair.at("_key").get<std::string>();
        EXPECT_TRUE(pair.at("_value").is_null());
    }
    // Joining the keys in list order checks their number, their spelling and their order at once:
    // ten digits, then six letters.
    EXPECT_EQ(keys, "0123456789kMGTPE");
}

TEST_F(SceneCommandTool, ListsTheCommandsOfTheFile) {
    const auto run = Run(Write("Panel.json", kScene), "--list");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("Panel (GraphicColorController): Find self and children"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Keeper (TransformKeeper): 子改装を保存"), std::string::npos) << run.out;
}

TEST_F(SceneCommandTool, AnAmbiguousCommandNeedsItsObject) {
    const auto scene = Write("Two.json", kTwoKeepers);
    const auto refused = Run(scene, "'子改装を保存'");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.out.find("several components: say which with --object PATH"),
              std::string::npos)
        << refused.out;
    // Compared with the literal itself, so even a rewrite with the same content but other spacing
    // would fail.
    EXPECT_EQ(Read(scene), kTwoKeepers);
    // With the object named, the same command runs on that one alone: Left's records stay empty
    // and Right's first one refers to its child B.
    const auto run = Run(scene, "--object Right '子改装を保存'");
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const Json written = Json::parse(Read(scene));
    EXPECT_TRUE(Fields(written.at("objects").at(0)).at("_records").empty());
    EXPECT_EQ(Fields(written.at("objects").at(1)).at("_records").at(0).at("_transform").at("ref"),
              "Right/B");
}

// One refused run: the file's content, the arguments as typed after it, the exit code, and a piece
// of text the output must contain. The code is 1 when the command or the file is refused and 2
// when the command line itself is incomplete.
struct Refusal {
    const char* name;
    const char* file;
    const char* arguments;
    int exitCode;
    const char* message;
};

// The base fixture is already a testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SceneCommandRefusals : public SceneCommandTool,
                             public testing::WithParamInterface<Refusal> {};

TEST_P(SceneCommandRefusals, SayWhyAndLeaveTheFileAlone) {
    const Refusal& refusal = GetParam();
    const auto file = Write("file.json", refusal.file);
    const auto run = Run(file, refusal.arguments);
    EXPECT_EQ(run.exitCode, refusal.exitCode) << run.out;
    EXPECT_NE(run.out.find(refusal.message), std::string::npos) << run.out;
    // Read returns a std::string, so this compares the contents and not the pointers.
    EXPECT_EQ(Read(file), refusal.file);
}

// The rows fail at different stages: an unknown command in a scene, the same in an asset, where
// the message lists the commands it does have, a component type that cannot be loaded, reported by
// its place in the JSON, and a call with no command.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneCommandRefusals,
    testing::Values(
        Refusal{"UnknownCommand", kScene, "'Heap'", 1, "no component here has the command 'Heap'"},
        Refusal{"UnknownAssetCommand", R"({"type": "CharSpriteBundle", "fields": {}})", "'Heap'", 1,
                "'CharSpriteBundle' has no command 'Heap' (commands: 'Setup Number Bundle')"},
        Refusal{"BrokenFile",
                R"({"objects": [{"name": "A", "components": [{"type": "NoSuchType"}]}]})",
                "'Find self and children'", 1, "/objects/0/components/0"},
        Refusal{"NoCommandGiven", kScene, "", 2, "usage: scene-command FILE"}),
    [](const testing::TestParamInfo<Refusal>& row) { return row.param.name; });

}  // namespace
