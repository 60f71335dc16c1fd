#include "src/Puzzle/Mover.h"

#include "engine/animation/Animator.h"
#include "engine/navigation/NavigationAgent.h"
#include "engine/physics/Collider.h"
#include "src/Puzzle/Goal.h"
#include "src/Puzzle/Level.h"

namespace MorvanePuzzle {

engine::NavigationAgent& Mover::agent() { return *ReturnOrGet<engine::NavigationAgent>(); }

void Mover::Init(Level& level) {
    _level = &level;
    agent().SetEnabled(false);
    ApplyCodeColor(_codeColor, _code, _coloredRenderers);
}

void Mover::StartMove(engine::Vec3 destination) {
    engine::NavigationAgent& walker = agent();
    if (walker.enabled()) return;
    walker.SetEnabled(true);
    walker.SetDestination(destination);
    _animator()->Play("Move");
}

void Mover::Retry() {
    _animator()->Play("Idle");
    agent().SetEnabled(false);
    _isComplete = false;
    sceneObject().SetActive(true);
}

void Mover::OnTriggerBegin(engine::Collider& other) {
    Goal* goal = other.sceneObject().GetComponent<Goal>();
    if (!goal || goal->code() != _code) return;
    _isComplete = true;
    sceneObject().SetActive(false);
    goal->OnEnter(*this);
    _level->OnGoal(*this, *goal);
}

void Mover::VisitFields(engine::FieldVisitor& visitor) {
    visitor("_code", _code);
    visitor("_codeColor", _codeColor);
    visitor("_coloredRenderers", _coloredRenderers);
    visitor("_level", _level);
}

}  // namespace MorvanePuzzle
