#pragma once
// Declarations of the module's types, for headers that only name them.

namespace engine {

class Camera;
class EventData;
class InputSource;
class InputSystem;
class PointerEventData;
class Raycaster;
class ScriptedInputSource;
class SdlInputSource;

}  // namespace engine
