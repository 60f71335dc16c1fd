/*
 * Walks a coloured figure to a goal with a navigation agent whose enabled flag doubles as the
 * walking state. Init must come before any contact with a matching goal, because arrival is
 * reported to the level stored there. StartMove switches the agent on, a trigger of the same code
 * completes the walk and hides the object, and Retry undoes both.
 */
#include "src/Puzzle/Mover.h"

#include "engine/animation/Animator.h"
#include "engine/navigation/NavigationAgent.h"
#include "engine/physics/Collider.h"
#include "engine/render/DebugDraw.h"
#include "src/Puzzle/Goal.h"
#include "src/Puzzle/Level.h"
#include "src/Toolkit/Core/Utils.h"

namespace MorvanePuzzle {

engine::NavigationAgent& Mover::agent() {
    return *ReturnOrGet<engine::NavigationAgent>();
}

engine::Color Mover::codeColor() const {
    return Olvarn::Utils::GetByValidIndex(_codeColor, _code);
}

void Mover::Init(Level& level) {
    _level = &level;
    agent().SetEnabled(false);
    ApplyCodeColor(_codeColor, _code, _coloredRenderers);
}

void Mover::StartMove(engine::Vec3 destination) {
    engine::NavigationAgent& walker = agent();
    // A second call during a walk keeps the first destination and does not restart the animation.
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
    // Set before the goal and the level are told, so both already find this walker complete if
    // they ask.
    _isComplete = true;
    sceneObject().SetActive(false);
    goal->OnEnter(*this);
    _level->OnGoal(*this, *goal);
}

void Mover::VisitFields(engine::FieldVisitor& visitor) {
    visitor("_code", _code, {.label = "同じCodeを持つゴールに向かう"});
    visitor("_codeColor", _codeColor, {.label = "Codeによって変える色"});
    visitor("_coloredRenderers", _coloredRenderers, {.label = "Code Colorによって着色される色"});
    visitor("_level", _level);
}

void Mover::OnDrawGizmos() {
    const auto* pathAgent = sceneObject().GetComponent<engine::NavigationAgent>();
    if (!pathAgent || !pathAgent->hasPath()) return;
    const std::vector<engine::Vec3> corners = pathAgent->corners();
    engine::Gizmos::SetColor(engine::Color{1, 0, 0, 1});
    // Starts at 1 because each line joins a corner to the one before it.
    for (std::size_t i = 1; i < corners.size(); ++i)
        engine::Gizmos::DrawLine(corners[i - 1], corners[i]);
}

}  // namespace MorvanePuzzle
