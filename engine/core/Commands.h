#pragma once
// Commands: named operations that a component or settings asset offers to designers, run from
// code, from the inspector's buttons and from the scene-command tool (which writes the result
// back to the data file). Each type lists its commands once, in ListCommands:
//   void ListCommands(engine::CommandList& commands) override { commands("Heap", [this] { Heap();
//   }); }
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Errors.h"

namespace engine {

class CommandList {
public:
    virtual ~CommandList() = default;
    // One command: `name` is what designers see and what the tool is given; `run` does it.
    virtual void Add(std::string_view name, const std::function<void()>& run) = 0;
    void operator()(std::string_view name, const std::function<void()>& run) { Add(name, run); }
};

// Anything that lists commands: components and settings assets.
template <class T>
concept HasCommands = requires(T& owner, CommandList& list) {
    owner.ListCommands(list);
    { owner.typeName() } -> std::convertible_to<const char*>;
};

class CommandRegistry {
public:
    // The names of the owner's commands, in the order it lists them.
    template <HasCommands Owner>
    [[nodiscard]] static std::vector<std::string> Names(Owner& owner) {
        NameCollector names;
        owner.ListCommands(names);
        return std::move(names.names);
    }

    // Runs the owner's command `name`. KeyNotFoundError naming the type and its commands when it
    // has none of that name; what the command throws passes through.
    template <HasCommands Owner>
    static void Run(Owner& owner, std::string_view name) {
        Runner runner(name);
        owner.ListCommands(runner);
        if (!runner.run)
            throw KeyNotFoundError(NoSuchCommand(owner.typeName(), name, Names(owner)));
        runner.run();
    }

private:
    struct NameCollector final : CommandList {
        std::vector<std::string> names;
        void Add(std::string_view name, const std::function<void()>&) override {
            names.emplace_back(name);
        }
    };
    struct Runner final : CommandList {
        explicit Runner(std::string_view name) : wanted(name) {}
        std::string_view wanted;
        std::function<void()> run;
        void Add(std::string_view name, const std::function<void()>& command) override {
            if (name == wanted && !run) run = command;
        }
    };
    static std::string NoSuchCommand(std::string_view type, std::string_view name,
                                     const std::vector<std::string>& known);
};

}  // namespace engine
