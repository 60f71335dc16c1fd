#pragma once
// Declarations of the module's types, for headers that only name them.

namespace engine {

class AudioSource;
class AudioSystem;

}  // namespace engine
