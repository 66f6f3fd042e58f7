#pragma once
// Forward declarations of the engine's object types, for headers that only pass them along.

namespace keel::engine {
class Object;
class GameObject;
class Component;
class Transform;
}  // namespace keel::engine
