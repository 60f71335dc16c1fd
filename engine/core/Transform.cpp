/*
 * Derives world poses from local position, rotation and scale through the chain of parents.
 * Setters store a local value and call Touched, which raises the counters and marks the cached
 * world pose stale here and below; reads of the world matrix and rotation go through RefreshWorld,
 * which rebuilds the cache. World setters first turn their argument into a local value with the
 * parent's pose. The tree itself lives in the scene objects, so the hierarchy methods work on
 * their child lists.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine {

namespace {
std::uint64_t g_globalChangeCount = 0;
}

void Transform::Touched() noexcept {
    ++_changeCount;
    ++g_globalChangeCount;
    MarkWorldStale();
}

void Transform::MarkWorldStale() noexcept {
    if (_worldStaleInternal) return;
    _worldStaleInternal = true;
    // Counts only the step from fresh to stale: three moves with no world read between them raise
    // the version by one.
    ++_worldVersionInternal;
    for (const auto& child : sceneObject().children()) child->transform().MarkWorldStale();
}

void Transform::RefreshWorld() const noexcept {
    if (!_worldStaleInternal) return;
    if (const Transform* p = parent()) {
        // The parent goes first because its matrix is a factor of this one. It also keeps a fresh
        // transform from sitting under a stale one, which MarkWorldStale relies on when it stops
        // early.
        p->RefreshWorld();
        _worldMatrixInternal = p->_worldMatrixInternal * localMatrix();
        // Normalizing at each level stops rounding errors from growing along a deep chain.
        _worldRotationInternal = glm::normalize(p->_worldRotationInternal * _localRotation);
    } else {
        _worldMatrixInternal = localMatrix();
        _worldRotationInternal = _localRotation;
    }
    _worldStaleInternal = false;
}

std::uint64_t Transform::worldVersion() const noexcept {
    // Fresh now, so the next change counts again.
    RefreshWorld();
    return _worldVersionInternal;
}

std::uint64_t Transform::globalChangeCount() noexcept {
    return g_globalChangeCount;
}

void Transform::SetLocalPosition(Vec3 position) {
    _localPosition = position;
    Touched();
}
void Transform::SetLocalRotation(Quat rotation) {
    _localRotation = NormalizedRotation(rotation);
    Touched();
}
void Transform::SetLocalScale(Vec3 scale) {
    _localScale = scale;
    Touched();
}
// Both values are written before a single Touched, so the change count rises by one, not two.
void Transform::SetLocalPositionAndRotation(Vec3 position, Quat rotation) {
    _localPosition = position;
    _localRotation = NormalizedRotation(rotation);
    Touched();
}

// Scale applies first, then rotation, then translation: with scale 2, no rotation and position (5,
// 0, 0), the local point (1, 0, 0) lands at (7, 0, 0).
Mat4 Transform::localMatrix() const {
    Mat4 m = glm::translate(Mat4(1.f), _localPosition) * glm::mat4_cast(_localRotation);
    return glm::scale(m, _localScale);
}

Mat4 Transform::localToWorldMatrix() const {
    RefreshWorld();
    return _worldMatrixInternal;
}

Mat4 Transform::worldToLocalMatrix() const {
    return glm::inverse(localToWorldMatrix());
}

Vec3 Transform::position() const {
    if (!parent()) return _localPosition;
    RefreshWorld();
    return Vec3(_worldMatrixInternal[3]);
}

Quat Transform::rotation() const {
    RefreshWorld();
    return _worldRotationInternal;
}

void Transform::SetPosition(Vec3 position) {
    const Transform* p = parent();
    // The parent's inverse undoes its whole pose: under an unrotated parent at (10, 0, 0) with
    // scale 2, world (14, 0, 0) becomes local (2, 0, 0).
    SetLocalPosition(p ? p->InverseTransformPoint(position) : position);
}

void Transform::SetRotation(Quat rotation) {
    const Transform* p = parent();
    // World rotation is parent times local, so the parent's inverse goes on the left.
    SetLocalRotation(p ? glm::inverse(p->rotation()) * rotation : rotation);
}

void Transform::SetPositionAndRotation(Vec3 position, Quat rotation) {
    SetPosition(position);
    SetRotation(rotation);
}

Vec3 Transform::lossyScale() const {
    const Transform* p = parent();
    return p ? p->lossyScale() * _localScale : _localScale;
}

Vec3 Transform::TransformPoint(Vec3 point) const {
    return Vec3(localToWorldMatrix() * Vec4(point, 1.f));
}
Vec3 Transform::InverseTransformPoint(Vec3 point) const {
    return Vec3(worldToLocalMatrix() * Vec4(point, 1.f));
}
Vec3 Transform::TransformDirection(Vec3 direction) const {
    return rotation() * direction;
}
Vec3 Transform::InverseTransformDirection(Vec3 direction) const {
    return glm::inverse(rotation()) * direction;
}
Vec3 Transform::TransformVector(Vec3 vector) const {
    // A w of 0 drops the translation that TransformPoint keeps with its 1.
    return Vec3(localToWorldMatrix() * Vec4(vector, 0.f));
}
Vec3 Transform::InverseTransformVector(Vec3 vector) const {
    return Vec3(worldToLocalMatrix() * Vec4(vector, 0.f));
}

void Transform::LookAt(Vec3 target, Vec3 worldUp) {
    SetRotation(LookRotation(target - position(), worldUp));
}

Transform* Transform::parent() const noexcept {
    SceneObject* p = sceneObject().parent();
    return p ? &p->transform() : nullptr;
}

Transform& Transform::root() noexcept {
    Transform* at = this;
    while (Transform* p = at->parent()) at = p;
    return *at;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    SceneObject& self = sceneObject();
    if (newParent == parent()) return;
    // A cycle would make the walks up the parents endless, so this is checked before anything
    // changes.
    if (newParent && (newParent == this || newParent->IsChildOf(*this))) {
        throw InvalidArgumentError(Str("Transform::SetParent: '", newParent->sceneObject().name(),
                                       "' is '", self.name(), "' or one of its descendants"));
    }
    // The world pose must be read before MoveTo, while the old parent still defines it.
    const Vec3 worldPos = position();
    const Quat worldRot = rotation();
    const Vec3 worldScale = lossyScale();
    Scene* scene = newParent ? newParent->sceneObject().scene() : self.scene();
    self.MoveTo(newParent ? &newParent->sceneObject() : nullptr, scene);
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        // A world scale of 6 under a parent scale of 3 needs a local 2. Where the parent's scale
        // is 0 there is no quotient, and the world value is stored as it is.
        const Vec3 parentScale = newParent ? newParent->lossyScale() : Vec3(1.f);
        _localScale = Vec3(parentScale.x != 0 ? worldScale.x / parentScale.x : worldScale.x,
                           parentScale.y != 0 ? worldScale.y / parentScale.y : worldScale.y,
                           parentScale.z != 0 ? worldScale.z / parentScale.z : worldScale.z);
    }
    // Covers the scale written above without its setter and, when the local values are kept, the
    // change of parent itself.
    Touched();
    self.RefreshActiveInHierarchy();
}

int Transform::childCount() const noexcept {
    return static_cast<int>(sceneObject().children().size());
}

Transform& Transform::GetChild(int index) const {
    const auto& children = sceneObject().children();
    CheckIndex(index, static_cast<long long>(children.size()), "Transform::GetChild");
    return children[static_cast<std::size_t>(index)]->transform();
}

int Transform::GetSiblingIndex() const noexcept {
    SceneObject& self = sceneObject();
    const auto& list = self.siblings();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == &self) return static_cast<int>(i);
    }
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    SceneObject& self = sceneObject();
    auto& list = self.siblings();
    const int from = GetSiblingIndex();
    const int to = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    if (from == to) return;
    auto owned = std::move(list[static_cast<std::size_t>(from)]);
    list.erase(list.begin() + from);
    // The index counts in the list after the removal, so the object ends exactly at `to`: moving A
    // from 0 to 2 in A B C D gives B C D, then B C A D.
    list.insert(list.begin() + to, std::move(owned));
    Touched();
}

void Transform::SetAsLastSibling() {
    SetSiblingIndex(static_cast<int>(sceneObject().siblings().size()) - 1);
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    // For "arm/hand" the first pass looks for "arm" and leaves "hand", the second finds no slash
    // and leaves nothing. An empty path returns this transform. The first live match is final: a
    // second "arm" is not tried if the first has no "hand".
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        const Transform* next = nullptr;
        for (const auto& child : at->sceneObject().children()) {
            if (!child->IsDestroyed() && child->name() == name) {
                next = &child->transform();
                break;
            }
        }
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(at);
}

bool Transform::IsChildOf(const Transform& ancestor) const noexcept {
    for (const Transform* at = this; at; at = at->parent()) {
        if (at == &ancestor) return true;
    }
    return false;
}

void Transform::VisitFields(FieldVisitor& visitor) {
    visitor("localPosition", _localPosition);
    visitor("localRotation", _localRotation);
    visitor("localScale", _localScale);
    // The visitor may have changed the fields without their setters, so the pose is marked stale
    // even after a visit that only read them.
    Touched();
}

void Transform::SetForward(Vec3 direction) {
    if (glm::dot(direction, direction) > 0) SetRotation(LookRotation(direction));
}

}  // namespace engine
