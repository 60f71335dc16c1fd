/*
 * Puts the object back at one sibling position on every call; every negative index takes the same
 * branch, so -1 and -5 act alike.
 */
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
    v("_index", _index,
      {.heading = "Hierarchy内での順番を固定するコンポーネント。負数を設定すると最後になる。"});
    v("_runInEditMode", _runInEditMode);
}

}  // namespace Olvarn
