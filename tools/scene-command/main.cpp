// Runs one designer command of a component (or of a settings asset) in a scene, template or
// settings asset data file and writes the result back to the file, so what the command makes is
// saved with it. The file is read as an editor would: its objects are active, but no component
// hook runs.
// Usage:
//   scene-command FILE --list
//   scene-command FILE [--object PATH] [--component TYPE] COMMAND
// PATH is the object's path of names from a top object ("Board/Goal 1"), as references in data
// files name it; without --object and --component the command must be unique in the file.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/game/GameSession.h"
#include "engine/assets/DataFile.h"
#include "engine/core/Commands.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace fs = std::filesystem;

namespace {

// Loads one data file, finds the component or settings asset to act on, runs the named command and
// saves the result over the same file. main tells the kind of file from its top-level keys and
// hands the text to RunOnAsset or RunOnObjects; the latter collects targets from the object tree
// and narrows them with the filters. Writing comes after the command returns, so an exception from
// the command leaves the file as it was. Listing writes nothing. Exit codes are 0 for success, 2
// for an invalid argument and 1 for other failures.
constexpr const char* kUsage =
    "usage: scene-command FILE --list\n"
    "       scene-command FILE [--object PATH] [--component TYPE] COMMAND\n";

// An empty object or component means no filter; command stays empty with --list.
struct Arguments {
    fs::path file;
    bool list = false;
    std::string object;
    std::string component;
    std::string command;
};

Arguments Parse(int argc, char** argv) {
    Arguments arguments;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--list") {
            arguments.list = true;
        } else if (argument == "--object" && hasValue) {
            arguments.object = argv[++i];
        } else if (argument == "--component" && hasValue) {
            arguments.component = argv[++i];
        } else if (argument.starts_with("--")) {
            // Also reached by --object or --component as the last argument, since hasValue is
            // false then. A command name that starts with two dashes cannot be given.
            throw engine::InvalidArgumentError("unknown option or missing value: " + argument);
        } else {
            positional.push_back(argument);
        }
    }
    // One positional goes with --list, two without. A file alone without --list gives false ==
    // false, and a file and command with --list give true == true; both are refused.
    if (positional.empty() || positional.size() > 2 || (positional.size() == 2) == arguments.list) {
        throw engine::InvalidArgumentError("give a file and a command (or --list)");
    }
    arguments.file = positional[0];
    if (!arguments.list) arguments.command = positional[1];
    return arguments;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw engine::InvalidArgumentError("cannot open '" + path.string() + "'");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes beside the file and renames, so a failed write leaves the old file whole.
void WriteFile(const fs::path& path, const std::string& text) {
    // In the same directory, so the rename stays within one file system.
    const fs::path temporary = path.string() + ".scene-command-tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text << '\n';
        // Closed before the test, because the last buffered bytes may fail only now, and before
        // the rename puts the file in place.
        out.close();
        if (!out) throw engine::InvalidOperationError("cannot write '" + temporary.string() + "'");
    }
    fs::rename(temporary, path);
}

// A component that offers commands, and where it sits.
struct Target {
    std::string path;
    // Not owned: it points at a component held by an object of the world, so a Target must not
    // outlive that world.
    engine::Component* component;
};

// Walks depth first and joins names with '/', as in 'Board/Goal 1'. Components without commands
// are left out. Siblings with equal names get equal paths, which --object cannot tell apart.
void Collect(engine::SceneObject& object, const std::string& path, std::vector<Target>& targets) {
    for (const auto& component : object.components()) {
        if (!engine::CommandRegistry::Names(*component).empty())
            targets.push_back({path, component.get()});
    }
    for (const auto& child : object.children())
        Collect(*child, path + "/" + child->name(), targets);
}

// The one command of that name among the targets that match the filters.
std::vector<Target> Matching(const std::vector<Target>& targets, const Arguments& arguments) {
    // Holds each match, so the caller can tell none from several. Filters compare whole strings:
    // 'Goal 1' does not find 'Board/Goal 1'.
    std::vector<Target> found;
    for (const Target& target : targets) {
        if (!arguments.object.empty() && target.path != arguments.object) continue;
        if (!arguments.component.empty() && target.component->typeName() != arguments.component)
            continue;
        for (const std::string& name : engine::CommandRegistry::Names(*target.component)) {
            if (name == arguments.command) found.push_back(target);
        }
    }
    return found;
}

// An asset is a single target, so the object and component filters play no part.
int RunOnAsset(const Arguments& arguments, const std::string& text) {
    const auto asset = engine::DataFile::ReadSettingsAsset(text, arguments.file.string());
    if (arguments.list) {
        for (const std::string& name : engine::CommandRegistry::Names(*asset)) {
            std::printf("%s: %s\n", asset->typeName(), name.c_str());
        }
        return 0;
    }
    engine::CommandRegistry::Run(*asset, arguments.command);
    WriteFile(arguments.file, engine::DataFile::WriteSettingsAsset(*asset));
    std::printf("scene-command: ran '%s' on %s; wrote %s\n", arguments.command.c_str(),
                asset->typeName(), arguments.file.c_str());
    return 0;
}

int RunOnObjects(const Arguments& arguments, const std::string& text, bool scene) {
    engine::World world;
    world.SetEditing(true);
    std::vector<engine::SceneObject*> tops;
    if (scene) {
        tops = engine::DataFile::ReadScene(world, text, arguments.file.string());
    } else {
        tops.push_back(&engine::DataFile::ReadTemplate(world, text, arguments.file.string()));
        world.MoveToActiveScene(tops);
    }
    std::vector<Target> targets;
    for (engine::SceneObject* top : tops) Collect(*top, top->name(), targets);
    if (arguments.list) {
        for (const Target& target : targets) {
            for (const std::string& name : engine::CommandRegistry::Names(*target.component)) {
                std::printf("%s (%s): %s\n", target.path.c_str(), target.component->typeName(),
                            name.c_str());
            }
        }
        return 0;
    }
    const std::vector<Target> found = Matching(targets, arguments);
    // Anything but one match stops here with the file unwritten, so an ambiguous name is not run
    // on the first component found.
    if (found.size() != 1) {
        // Both c_str() pointers come from temporaries that live until this call ends; storing the
        // chosen pointer first would leave it dangling.
        std::fprintf(stderr, "scene-command: %s: %s\n", arguments.file.c_str(),
                     found.empty() ? ("no component here has the command '" + arguments.command +
                                      "' (scene-command FILE --list shows the commands)")
                                         .c_str()
                                   : ("the command '" + arguments.command +
                                      "' is offered by several components: say which with --object "
                                      "PATH or --component TYPE")
                                         .c_str());
        return 1;
    }
    engine::CommandRegistry::Run(*found.front().component, arguments.command);
    // A scene is written from the world's active scene, a template from its one top object, so
    // what a command makes in a template has to belong to that object to be saved.
    WriteFile(arguments.file, scene ? engine::DataFile::WriteScene(world.activeScene())
                                    : engine::DataFile::WriteTemplate(*tops.front()));
    std::printf("scene-command: ran '%s' on %s of '%s'; wrote %s\n", arguments.command.c_str(),
                found.front().component->typeName(), found.front().path.c_str(),
                arguments.file.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Arguments arguments = Parse(argc, argv);
        game::GameSession::RegisterTypes();
        const std::string text = ReadFile(arguments.file);
        // Parsed only to tell the kind of file; the readers get the raw text. With exceptions off,
        // malformed JSON yields a value that is no object and so goes on to ReadTemplate.
        const auto json = nlohmann::json::parse(text, nullptr, false);
        // "type" is tested first, so a file with both keys counts as a settings asset; one with
        // neither is read as a template.
        if (json.is_object() && json.contains("type")) return RunOnAsset(arguments, text);
        return RunOnObjects(arguments, text, json.is_object() && json.contains("objects"));
    } catch (const engine::InvalidArgumentError& error) {
        std::fprintf(stderr, "scene-command: %s\n%s", error.what(), kUsage);
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "scene-command: %s\n", error.what());
        return 1;
    }
}
