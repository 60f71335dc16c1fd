#include "src/Toolkit/Visuals/SiblingSetter.h"

#include "engine/core/Transform.h"

namespace Olvarn {

void SiblingSetter::UpdateIndex() {
    if (_index < 0) {
        transform().SetAsLastSibling();
    } else {
        transform().SetSiblingIndex(_index);
    }
}

void SiblingSetter::VisitFields(engine::FieldVisitor& v) {
    v("_index", _index);
    v("_runInEditMode", _runInEditMode);
}

}  // namespace Olvarn
