/*
 * Maps a regular file in the constructor and unmaps it in the destructor. A failed step closes the
 * descriptor and throws, so a finished object holds either a mapping or no bytes.
 */
#include "engine/core/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"

namespace engine {

MappedFile::MappedFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    auto fail = [&](const char* what) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        if (fd >= 0) ::close(fd);
        throw InvalidArgumentError(
            Str("cannot ", what, " '", file.string(), "': ", std::strerror(error)));
    };
    if (fd < 0) fail("open");
    struct stat info {};
    if (::fstat(fd, &info) != 0) fail("read the size of");
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        throw InvalidArgumentError(Str("cannot map '", file.string(), "': not a regular file"));
    }
    _size = static_cast<std::size_t>(info.st_size);
    // mmap rejects a length of zero, so an empty file leaves _data null and the destructor has
    // nothing to unmap.
    if (_size > 0) {
        void* mapped = ::mmap(nullptr, _size, PROT_READ, MAP_PRIVATE, fd, 0);
        // Failure is reported as MAP_FAILED, not as null.
        if (mapped == MAP_FAILED) fail("map");
        _data = static_cast<const unsigned char*>(mapped);
    }
    // The mapping keeps the file's pages; the descriptor is not needed any more.
    ::close(fd);
}

MappedFile::~MappedFile() {
    if (_data) ::munmap(const_cast<unsigned char*>(_data), _size);
}

}  // namespace engine
