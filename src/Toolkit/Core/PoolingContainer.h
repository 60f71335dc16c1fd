#pragma once
// A pool of copies of one template component. A copy is in use exactly while its object's own
// active flag is set; nothing else books it. Copies are made on demand (or ahead with Prepare),
// named "<template name>_<n>", and never destroyed by the pool.
//
// The pool is a plain value held as a saved setting of an owning component: the template and the
// container are saved, the list of copies is not. Main thread only.
#include <cstddef>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Errors.h"
#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace Olvarn {

template <class T>
class PoolingContainer {
    static_assert(std::is_base_of_v<engine::Component, T>, "PoolingContainer holds components");

public:
    // The copies whose in-use state equals a flag, walked lazily in creation order. The walk
    // throws engine::InvalidOperationError if the pool grows under it; a destroyed copy throws
    // engine::DestroyedObjectError when it is reached.
    class Sequence {
    public:
        class iterator {
        public:
            using value_type = T;
            using difference_type = std::ptrdiff_t;
            iterator() = default;
            T& operator*() const { return *_pool->_pooledList[_index]; }
            T* operator->() const { return &**this; }
            iterator& operator++() {
                _pool->CheckUnchanged(_size);
                ++_index;
                Settle();
                return *this;
            }
            void operator++(int) { ++*this; }
            friend bool operator==(const iterator& at, std::default_sentinel_t) noexcept {
                return at._index >= at._size;
            }

        private:
            friend class Sequence;
            iterator(const PoolingContainer* pool, bool usable)
                : _pool(pool), _size(pool->_pooledList.size()), _usable(usable) {
                Settle();
            }
            // Moves on to the first copy from here whose state matches.
            void Settle() {
                while (_index < _size && IsUsed(*_pool->_pooledList[_index]) != _usable) ++_index;
            }
            const PoolingContainer* _pool = nullptr;
            std::size_t _index = 0;
            std::size_t _size = 0;
            bool _usable = false;
        };

        [[nodiscard]] iterator begin() const { return iterator(_pool, _usable); }
        [[nodiscard]] std::default_sentinel_t end() const noexcept { return {}; }

    private:
        friend class PoolingContainer;
        Sequence(const PoolingContainer* pool, bool usable) : _pool(pool), _usable(usable) {}
        const PoolingContainer* _pool;
        bool _usable;
    };

    PoolingContainer() = default;
    virtual ~PoolingContainer() = default;
    // Copies belong to one pool.
    PoolingContainer(const PoolingContainer&) = delete;
    PoolingContainer& operator=(const PoolingContainer&) = delete;

    [[nodiscard]] const engine::Handle<T>& prefab() const noexcept { return _prefab; }

    // Sets the template and the container; creates nothing.
    void Setup(engine::Handle<T> prefab, engine::Handle<engine::Transform> container) {
        _prefab = prefab;
        _container = container;
    }

    // Creates free copies until the pool holds at least `amount`; existing copies count.
    void Prepare(int amount) {
        while (static_cast<long long>(_pooledList.size()) < amount) Generate();
    }

    // Returns every copy under the container (keeping its world pose) and frees it.
    virtual void CollectAll() {
        for (const engine::Handle<T>& copy : _pooledList) {
            copy->transform().SetParent(&*_container, true);
            copy->sceneObject().SetActive(false);
        }
    }

    // The first free copy in creation order, else a new one; made active.
    virtual T& Get() {
        T* copy = FindOne(false);
        if (!copy) copy = &Generate();
        copy->sceneObject().SetActive(true);
        return *copy;
    }

    // A snapshot of the copies in use (safe to hold while getting more).
    [[nodiscard]] std::vector<T*> GetUsedList() const {
        std::vector<T*> used;
        for (T& copy : FindAll(true)) used.push_back(&copy);
        return used;
    }
    // The copies in use, lazily; do not Get while walking it.
    [[nodiscard]] Sequence GetUsedAll() const { return FindAll(true); }

    // A copy's own active flag (not whether it is visible through its parents).
    [[nodiscard]] static bool IsUsed(const T& copy) { return copy.sceneObject().activeSelf(); }
    [[nodiscard]] static bool CanUse(const T& copy) { return !IsUsed(copy); }

    void VisitFields(engine::FieldVisitor& visitor) {
        visitor("_prefab", _prefab);
        visitor("_container", _container);
    }

protected:
    // The first copy in creation order whose own active flag equals `flag`, or nullptr.
    [[nodiscard]] T* FindOne(bool flag) const {
        for (const engine::Handle<T>& copy : _pooledList) {
            if (IsUsed(*copy) == flag) return copy.get();
        }
        return nullptr;
    }

    // Creates one free copy under the container, keeping the template's local values except for
    // a zero local position, names it and appends it. NullReferenceError without a template or
    // container.
    virtual T& Generate() {
        const T& original = *_prefab;
        engine::Transform& container = *_container;
        T& copy = container.world().Instantiate(original, &container);
        copy.sceneObject().SetActive(false);
        copy.sceneObject().SetName(original.sceneObject().name() + "_" +
                                   std::to_string(_pooledList.size()));
        copy.transform().SetLocalPosition({0, 0, 0});
        copy.transform().SetLocalScale(original.transform().localScale());
        _pooledList.emplace_back(copy);
        return copy;
    }

    engine::Handle<T> _prefab;
    engine::Handle<engine::Transform> _container;
    std::vector<engine::Handle<T>> _pooledList;

private:
    [[nodiscard]] Sequence FindAll(bool usable) const { return Sequence(this, usable); }

    // The list only grows, so a changed size means it was modified under a walk.
    void CheckUnchanged(std::size_t size) const {
        if (_pooledList.size() != size) {
            throw engine::InvalidOperationError(
                engine::Str("PoolingContainer: the pool of '",
                            _prefab.IsAlive() ? _prefab->sceneObject().name() : std::string("?"),
                            "' grew from ", size, " to ", _pooledList.size(),
                            " copies while they were being walked"));
        }
    }
};

}  // namespace Olvarn
