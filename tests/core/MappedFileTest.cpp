// Files mapped read-only: the bytes as they are on disk, and a clear error for what cannot be
// mapped.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/core/Errors.h"
#include "engine/core/MappedFile.h"
#include "tests/support/TempDirectory.h"

using namespace engine;

namespace {

TEST(MappedFile, GivesTheFilesBytesAsTheyAreOnDisk) {
    testing_support::TempDirectory directory;
    const auto path = directory.path() / "data.bin";
    std::string written(70000, '\0');  // more than a page, with every byte value
    for (std::size_t i = 0; i < written.size(); ++i) written[i] = static_cast<char>(i * 7);
    std::ofstream(path, std::ios::binary) << written;
    const MappedFile file(path);
    ASSERT_EQ(file.bytes().size(), written.size());
    EXPECT_TRUE(std::equal(file.bytes().begin(), file.bytes().end(),
                           reinterpret_cast<const unsigned char*>(written.data())));

    const auto empty = directory.path() / "empty.bin";
    std::ofstream(empty, std::ios::binary).flush();
    EXPECT_TRUE(MappedFile(empty).bytes().empty());
}

TEST(MappedFile, NamesTheFileItCannotMap) {
    testing_support::TempDirectory directory;
    for (const auto& path : {directory.path() / "missing.ttf", directory.path()}) {
        try {
            const MappedFile file(path);
            ADD_FAILURE() << "mapped " << path;
        } catch (const InvalidArgumentError& error) {
            EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos)
                << error.what();
        }
    }
}

}  // namespace
