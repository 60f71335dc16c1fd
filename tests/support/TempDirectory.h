/*
 * Creates a randomly named directory when constructed and deletes it with everything in it when
 * destroyed.
 */
#pragma once
// A fresh directory under the system's temporary directory, removed with its contents.
#include <filesystem>
#include <random>
#include <string>

namespace testing_support {

class TempDirectory {
public:
    TempDirectory() {
        // Random numbers in the name keep test processes that run side by side apart.
        std::random_device device;
        _path = std::filesystem::temp_directory_path() /
                ("morvane-test-" + std::to_string(device()) + "-" + std::to_string(device()));
        std::filesystem::create_directories(_path);
    }
    ~TempDirectory() {
        // The error_code overload reports failure without throwing filesystem_error, which must
        // not leave a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    // A copy would remove the directory while the other object still uses it.
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return _path; }

private:
    std::filesystem::path _path;
};

}  // namespace testing_support
