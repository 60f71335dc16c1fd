/*
 * Lays one pooled sprite under each floor of a dragged piece, then on every drag update moves to
 * the rounded landing point and shows the sprites only if the piece fits there. Prepare must run
 * before UpdateByDrag, which works on the piece stored there.
 */
#include "src/Puzzle/MorvanePreview.h"

#include "engine/render/SpriteRenderer.h"
#include "src/Puzzle/Morvane.h"
#include "src/Toolkit/Core/Utils.h"

namespace MorvanePuzzle {

void MorvanePreview::Prepare(Morvane& morvane) {
    _morvane = &morvane;
    _activeSprites.clear();
    _pool.CollectAll();
    transform().SetPosition(morvane.transform().position());
    for (const auto& floor : morvane.floors()) {
        engine::SpriteRenderer& sprite = _pool.Get();
        _activeSprites.emplace_back(&sprite);
        sprite.transform().SetPosition(floor->transform().position());
        // On the container's plane, which the template lifts a little off the ground it shows on.
        Olvarn::Utils::ToLocalY(sprite.transform(), 0);
        sprite.SetEnabled(false);  // hidden until the first drag update
    }
}

void MorvanePreview::UpdateByDrag(engine::Vec3 landing) {
    Morvane& morvane = *_morvane;
    engine::Transform& piece = morvane.transform();
    const engine::Vec3 p = piece.position();
    const engine::Vec3 g(Olvarn::Utils::ToRound(landing));
    // CanPlace tests the piece where it stands, so the piece is moved to the snapped spot for the
    // test and put back at its held position afterwards.
    piece.SetPosition(g);
    transform().SetPosition(g);
    Olvarn::Utils::ToLocalY(transform(), 0);
    const bool fits = morvane.CanPlace();
    piece.SetPosition(p);
    for (const auto& sprite : _activeSprites) sprite->SetEnabled(fits);
}

void MorvanePreview::VisitFields(engine::FieldVisitor& visitor) {
    visitor("_pool", _pool);
}

}  // namespace MorvanePuzzle
