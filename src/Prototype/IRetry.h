#pragma once
// Implemented by a component on a level's scene object that can put the level back to the state
// in which play started (Manager::Retry calls it).
namespace Olvarn::Prototype {

class IRetry {
public:
    virtual ~IRetry() = default;
    virtual void Retry() = 0;
};

}  // namespace Olvarn::Prototype
