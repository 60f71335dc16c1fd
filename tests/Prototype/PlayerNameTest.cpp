/*
 * Checks how the player name list is split, cached and released, and what a missing file does. The
 * three cases with their own data build a temporary resource root in the parent, then point the
 * resource system at it inside an exit-test child and ask for the names there. The child must set
 * the root before its first request, because that request fixes the list for the rest of its
 * process.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "engine/assets/Resources.h"
#include "engine/core/Errors.h"
#include "src/Prototype/PlayerName.h"
#include "tests/support/TempDirectory.h"

namespace {

using Olvarn::Prototype::PlayerName;

// The names are loaded once per process, so every case runs in a child process of its own and
// reports through its exit code.
[[noreturn]] void Finish(bool ok, const char* what) {
    if (!ok) std::fprintf(stderr, "failed: %s\n", what);
    // std::exit does not unwind the stack, so the TempDirectory of the calling test is not
    // destroyed in the child.
    std::exit(ok ? 0 : 1);
}

void WriteNames(const std::filesystem::path& root, const std::string& text) {
    std::filesystem::create_directories(root / "Prototype");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // next read. Binary mode keeps "\r\n" as two bytes, and opening truncates, so a second call
    // replaces the list.
    std::ofstream(root / "Prototype" / "player_names.txt", std::ios::binary) << text;
}

TEST(PlayerName, SplitsAtLineFeedsOnlyAndKeepsEmptyNames) {
    testing_support::TempDirectory root;
    WriteNames(root.path(), "Ann\nBob\r\nCy\n");
    EXPECT_EXIT(
        {
            engine::Resources::SetRoot(root.path());
            const std::vector<std::string>& names = PlayerName::names();
            Finish(names == std::vector<std::string>{"Ann", "Bob\r", "Cy", ""},
                   "three lines and a line feed");
        },
        ::testing::ExitedWithCode(0), "");
}

// Equal addresses show that the same vector came back, and a size of 2 that it was not refilled
// from the one-name file.
TEST(PlayerName, LoadsOnceAndUnloadsTheResource) {
    testing_support::TempDirectory root;
    WriteNames(root.path(), "Ann\nBob");
    EXPECT_EXIT(
        {
            engine::Resources::SetRoot(root.path());
            const std::vector<std::string>* first = &PlayerName::names();
            // A changed file is not read again: the list was loaded once.
            WriteNames(root.path(), "Zed");
            const bool same = &PlayerName::names() == first && first->size() == 2;
            // The resource itself was unloaded, so a fresh load sees the new file.
            const auto reloaded =
                engine::Resources::Load<engine::TextAsset>(PlayerName::kResourcePath);
            Finish(same && reloaded && reloaded->text() == "Zed", "loaded once, then unloaded");
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PlayerName, AMissingResourceIsANullReference) {
    testing_support::TempDirectory root;
    EXPECT_EXIT(
        {
            engine::Resources::SetRoot(root.path());
            try {
                (void)PlayerName::names();
            } catch (const engine::NullReferenceError&) {
                // Finish does not return, so the call after the handler runs only when nothing was
                // thrown.
                Finish(true, "");
            }
            Finish(false, "no NullReferenceError");
        },
        ::testing::ExitedWithCode(0), "");
}

// No root is set here, so the names come from the default one. A line feed at the end of the list
// would add an empty name and fail the check.
TEST(PlayerName, TheShippedListHasNamesOnly) {
    EXPECT_EXIT(
        {
            const std::vector<std::string>& names = PlayerName::names();
            bool ok = names.size() >= 10;
            for (const std::string& name : names)
                ok = ok && !name.empty() && name.find('\r') == std::string::npos;
            Finish(ok, "shipped names");
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
