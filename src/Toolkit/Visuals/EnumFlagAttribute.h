#pragma once
// Marks a saved enumeration field whose values combine as flags, so the inspector draws one
// check box per value: v("_layers", _layers, Olvarn::EnumFlagAttribute{}).
#include "engine/core/Fields.h"

namespace Olvarn {

class EnumFlagAttribute final : public engine::FieldDrawingAttribute {
public:
    void Apply(engine::FieldInfo& info) const override { info.flags = true; }
};

}  // namespace Olvarn
