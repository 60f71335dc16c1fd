#pragma once
// Declarations of the module's types, for headers that only name them.

namespace engine {

class AudioClipData;
class ImageAsset;
class ResourceRequest;

}  // namespace engine
