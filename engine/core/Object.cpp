/*
 * Gives each engine object a numbered slot and retires that slot when the object is destroyed,
 * which is how handles notice. The constructor takes a slot and copies its generation;
 * MarkDestroyed raises the slot's generation and puts the index up for reuse. A handle still
 * holding the old generation then no longer matches, even after a new object moves in.
 */
#include "engine/core/Object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/Errors.h"
#include "engine/core/Log.h"

namespace engine {
namespace detail {
namespace {

struct SlotTable {
    std::uint32_t count = 0;  // slots handed out so far
    std::vector<std::uint32_t> free;
};

SlotTable& Table() {
    static SlotTable table;
    return table;
}

}  // namespace

constinit ObjectSlot* g_slotChunks[kMaxSlotChunks] = {};
std::uint64_t g_destroyedObjects = 0;

std::string DemangledName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string result = status == 0 && name ? name.get() : type.name();
    // Only a leading namespace goes: "engine::Scene" becomes "Scene", while one inside template
    // arguments stays.
    if (result.rfind("engine::", 0) == 0) result.erase(0, 8);
    return result;
}

}  // namespace detail

EngineObject::EngineObject() {
    auto& table = detail::Table();
    if (!table.free.empty()) {
        _slot = table.free.back();
        table.free.pop_back();
    } else {
        // Index 5000 falls in chunk 1, entry 904, as a chunk holds 4096 slots.
        const std::uint32_t chunk = table.count >> detail::kSlotChunkBits;
        if (chunk >= detail::kMaxSlotChunks) {
            throw InvalidOperationError(
                Str("out of object slots: ", table.count, " engine objects are alive at once"));
        }
        _slot = table.count++;
        if (!detail::g_slotChunks[chunk]) {
            detail::g_slotChunks[chunk] = new detail::ObjectSlot[detail::kSlotChunkSize];
        }
    }
    detail::ObjectSlot& slot = detail::SlotAt(_slot);
    slot.object = this;
    _generation = slot.generation;
}

EngineObject::~EngineObject() {
    MarkDestroyed();
}

void EngineObject::MarkDestroyed() noexcept {
    // The destructor calls this again for an object marked earlier; a second pass would list the
    // slot as free twice and let two objects share it.
    if (_destroyed) return;
    _destroyed = true;
    auto& table = detail::Table();
    detail::ObjectSlot& slot = detail::SlotAt(_slot);
    slot.object = nullptr;
    ++slot.generation;
    ++detail::g_destroyedObjects;
    table.free.push_back(_slot);
}

}  // namespace engine
