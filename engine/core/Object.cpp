#include "engine/core/Object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

namespace engine {
namespace detail {
namespace {

// A deque keeps slot addresses stable while the table grows.
struct SlotTable {
    std::deque<ObjectSlot> slots;
    std::vector<std::uint32_t> free;
};

SlotTable& Table() {
    static SlotTable table;
    return table;
}

}  // namespace

ObjectSlot& SlotAt(std::uint32_t index) noexcept { return Table().slots[index]; }

std::string DemangledName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string result = status == 0 && name ? name.get() : type.name();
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
        _slot = static_cast<std::uint32_t>(table.slots.size());
        table.slots.emplace_back();
    }
    detail::ObjectSlot& slot = table.slots[_slot];
    slot.object = this;
    _generation = slot.generation;
}

EngineObject::~EngineObject() { MarkDestroyed(); }

void EngineObject::MarkDestroyed() noexcept {
    if (_destroyed) return;
    _destroyed = true;
    auto& table = detail::Table();
    detail::ObjectSlot& slot = table.slots[_slot];
    slot.object = nullptr;
    ++slot.generation;
    table.free.push_back(_slot);
}

}  // namespace engine
