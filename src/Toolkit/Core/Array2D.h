/*
 * Keeps a fixed-size grid in one flat heap block and turns each set of coordinates into an offset
 * within it. Array2D and Array3D check their extents on construction and each index on access,
 * because the Cells storage beneath does no checking. Copies are deep, and a default-constructed
 * array has extents of 0, so no index is valid in it.
 */
#pragma once
// Rectangular 2D and 3D arrays of values. The first index is the column x, the second the row y
// (then z); reads and writes outside the array throw engine::IndexOutOfRangeError.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>

#include "engine/core/Errors.h"
#include "engine/core/Math.h"

namespace Olvarn {

namespace detail {
// Cell storage that also works for bool (std::vector<bool> has no addressable elements).
template <class T>
class Cells {
public:
    Cells() = default;
    // The trailing parentheses value-initialise the cells, so numbers start at 0 and bools at
    // false. A count of 0 allocates nothing and leaves the pointer null.
    explicit Cells(std::size_t count) : _count(count), _data(count ? new T[count]() : nullptr) {}
    // Delegates to the sizing constructor for a block of its own before copying; with a count of 0
    // the copied range is empty.
    Cells(const Cells& other) : Cells(other._count) {
        std::copy(other._data.get(), other._data.get() + _count, _data.get());
    }
    Cells(Cells&& other) noexcept = default;
    Cells& operator=(const Cells& other) {
        // The copy is made in a temporary and then moved in, so if the allocation or an element
        // copy throws, the old cells stay intact.
        if (this != &other) *this = Cells(other);
        return *this;
    }
    Cells& operator=(Cells&& other) noexcept = default;

    T& operator[](std::size_t index) noexcept { return _data[index]; }
    const T& operator[](std::size_t index) const noexcept { return _data[index]; }

private:
    std::size_t _count = 0;
    std::unique_ptr<T[]> _data;
};

// Hands the extent back so the check fits in an initialiser list. A negative size has to be
// refused before the cast to std::size_t, which would turn it into a huge count.
inline int CheckedExtent(int extent, const char* where) {
    if (extent < 0)
        throw engine::InvalidArgumentError(std::string(where) + ": negative size " +
                                           std::to_string(extent));
    return extent;
}
}  // namespace detail

template <class T>
class Array2D {
public:
    Array2D() = default;
    // Every cell value-initialised; InvalidArgumentError for a negative size.
    Array2D(int width, int height)
        : _width(detail::CheckedExtent(width, "Array2D")),
          _height(detail::CheckedExtent(height, "Array2D")),
          _cells(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {}

    [[nodiscard]] int width() const noexcept { return _width; }
    [[nodiscard]] int height() const noexcept { return _height; }

    T& operator()(int x, int y) { return _cells[Index(x, y)]; }
    const T& operator()(int x, int y) const { return _cells[Index(x, y)]; }
    T& operator()(engine::IVec2 p) { return (*this)(p.x, p.y); }
    const T& operator()(engine::IVec2 p) const { return (*this)(p.x, p.y); }

private:
    // Cells lie column by column: x selects a run of height cells and y the place in it. With
    // width 3 and height 4, (2, 1) is at 2 * 4 + 1 = 9. Each index is checked on its own, since
    // (0, 4) would otherwise land on the cell of (1, 0).
    [[nodiscard]] std::size_t Index(int x, int y) const {
        engine::CheckIndex(x, _width, "Array2D x");
        engine::CheckIndex(y, _height, "Array2D y");
        return static_cast<std::size_t>(x) * static_cast<std::size_t>(_height) +
               static_cast<std::size_t>(y);
    }

    // The extents stay declared before the cells: members initialise in declaration order, so both
    // are checked before their product sizes the block.
    int _width = 0;
    int _height = 0;
    detail::Cells<T> _cells;
};

template <class T>
class Array3D {
public:
    Array3D() = default;
    // Every cell value-initialised; InvalidArgumentError for a negative size.
    Array3D(int sizeX, int sizeY, int sizeZ)
        : _size(detail::CheckedExtent(sizeX, "Array3D"), detail::CheckedExtent(sizeY, "Array3D"),
                detail::CheckedExtent(sizeZ, "Array3D")),
          _cells(static_cast<std::size_t>(sizeX) * static_cast<std::size_t>(sizeY) *
                 static_cast<std::size_t>(sizeZ)) {}

    // Number of cells along x, y and z.
    [[nodiscard]] engine::IVec3 size() const noexcept { return _size; }

    T& operator()(int x, int y, int z) { return _cells[Index(x, y, z)]; }
    const T& operator()(int x, int y, int z) const { return _cells[Index(x, y, z)]; }
    T& operator()(engine::IVec3 p) { return (*this)(p.x, p.y, p.z); }
    const T& operator()(engine::IVec3 p) const { return (*this)(p.x, p.y, p.z); }

private:
    // z runs fastest, then y, then x. With size (2, 3, 4), (1, 2, 3) is at (1 * 3 + 2) * 4 + 3 =
    // 23, the last of 24 cells.
    [[nodiscard]] std::size_t Index(int x, int y, int z) const {
        engine::CheckIndex(x, _size.x, "Array3D x");
        engine::CheckIndex(y, _size.y, "Array3D y");
        engine::CheckIndex(z, _size.z, "Array3D z");
        return (static_cast<std::size_t>(x) * static_cast<std::size_t>(_size.y) +
                static_cast<std::size_t>(y)) *
                   static_cast<std::size_t>(_size.z) +
               static_cast<std::size_t>(z);
    }

    engine::IVec3 _size{0, 0, 0};
    detail::Cells<T> _cells;
};

}  // namespace Olvarn
