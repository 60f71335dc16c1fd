#pragma once
// A whole file mapped read-only into memory: its bytes are read by the system as they are first
// touched, shared with every other process mapping it, never copied. For large files used in
// place (fonts), so that opening one costs no more than the parts that are read.
#include <cstddef>
#include <filesystem>
#include <span>

namespace engine {

class MappedFile {
public:
    // Maps `file`. InvalidArgumentError names the file and the reason when it cannot be opened
    // or mapped; an empty file maps to no bytes.
    explicit MappedFile(const std::filesystem::path& file);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    [[nodiscard]] std::span<const unsigned char> bytes() const noexcept { return {_data, _size}; }

private:
    const unsigned char* _data = nullptr;
    std::size_t _size = 0;
};

}  // namespace engine
