#pragma once
// Instantiate: new scene objects from a template or as a copy of a live hierarchy.
//
//   GameObject* a = Instantiate(*tpl);                              // a root of the active scene
//   GameObject* b = Instantiate(*enemy, spawner->transform(), true); // keeps enemy's world pose
//
// A copy has fresh instance ids; its root is named after the original with "(Clone)" appended.
// Reference fields (Clone flag) that point inside the copied hierarchy point to the copy's
// objects; references outside it are kept. Every field is set before any component of the copy
// wakes (Awake, OnEnable). worldPositionStays: the copy keeps the original's world pose (a
// template's root values count as world values); otherwise its local values are kept. Without a
// parent a copy of a live object keeps its world pose. Components whose type is not registered
// are not copied (an error names them). Main thread only.

#include "platform/engine/game_object.h"

namespace keel::engine {

class GameObjectTemplate;

GameObject* Instantiate(const GameObjectTemplate& original, Transform* parent = nullptr,
                        bool worldPositionStays = false);
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr,
                        bool worldPositionStays = false);
// A template or a scene object; nullptr (nothing made) for any other object or nullptr.
GameObject* Instantiate(const Object* original, Transform* parent = nullptr,
                        bool worldPositionStays = false);

}  // namespace keel::engine
