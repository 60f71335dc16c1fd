/*
 * Registers Cursor and SettingData with the engine's type registries; Cursor::Init registers
 * SettingData again before loading it.
 */
#include "src/Cinema/CinemaTypes.h"

#include "engine/core/TypeRegistry.h"
#include "src/Cinema/Cursor.h"
#include "src/Cinema/SettingData.h"

namespace Cinema {

void RegisterCinemaTypes() {
    engine::ComponentTypes::Register<Cursor>();
    engine::SettingsAssetTypes::Register<SettingData>();
}

}  // namespace Cinema
