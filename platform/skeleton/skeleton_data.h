#pragma once
// SkeletonData: the immutable description of a 2D skeleton read from a skeleton data asset:
// bones (parents first), slots in draw order, skins of sprite-region attachments, animations
// with bone timelines and event timelines. Shared by every skeleton posed from it.
//
//   std::string error;
//   auto data = ParseSkeletonData(bytes, &error);  // nullptr, error "animations.idle.duration: ..."
//   const Animation* idle = data->FindAnimation("idle");
//   auto same = SkeletonDataOf(asset);             // parsed once per asset, logged when bad
//
// The JSON form is described in docs/content.md. Parsing runs on any thread; SkeletonDataOf
// on the main thread. The data is shared through std::shared_ptr and never changes.

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/asset_kinds.h"
#include "platform/engine/assets.h"

namespace keel::skeleton {

struct BoneData {
    std::string name;
    int parent = -1;  // index of an earlier bone, -1 for a root
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;  // setup pose, rotation in degrees
};

struct SlotData {
    std::string name;
    int bone = 0;
    std::string attachment;  // shown in the setup pose; "" for none
};

// A rectangle of an atlas sprite, placed in its bone's space.
struct AttachmentData {
    std::string name;
    int atlas = 0;       // index into SkeletonData::atlases
    std::string sprite;  // sprite name in that atlas
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    float width = 0, height = 0;  // 0: the sprite's own size
};

struct SkinData {
    std::string name;
    // Per slot index: the attachments that slot may show.
    std::vector<std::vector<AttachmentData>> slots;
    const AttachmentData* Find(int slot, std::string_view name) const;
};

enum class CurveKind { Linear, Stepped };

// One key of a bone timeline: rotate uses a (degrees), translate and scale use a and b (x, y).
struct BoneKey {
    float time = 0;
    float a = 0, b = 0;
    CurveKind curve = CurveKind::Linear;  // how the value goes on to the next key
};

enum class BoneProperty { Rotate, Translate, Scale };

// Rotation and translation add to the setup pose; scale multiplies it.
struct BoneTimeline {
    int bone = 0;
    BoneProperty property = BoneProperty::Rotate;
    std::vector<BoneKey> keys;  // by time
};

struct EventData {
    std::string name;
    float time = 0;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

struct Animation {
    std::string name;
    float duration = 0;
    std::vector<BoneTimeline> timelines;
    std::vector<EventData> events;  // by time
};

struct SkeletonData {
    std::string name;
    std::vector<std::string> atlases;  // atlas asset paths
    std::vector<BoneData> bones;
    std::vector<SlotData> slots;  // draw order
    std::vector<SkinData> skins;  // "default" first
    std::vector<Animation> animations;

    int FindBone(std::string_view name) const;
    int FindSlot(std::string_view name) const;
    const SkinData* FindSkin(std::string_view name) const;
    const Animation* FindAnimation(std::string_view name) const;
};

// The skeleton in a JSON document, or nullptr with *error naming the bad field by its path.
std::shared_ptr<const SkeletonData> ParseSkeletonData(const nlohmann::json& j, std::string* error);
std::shared_ptr<const SkeletonData> ParseSkeletonData(const std::string& bytes, std::string* error);

// The content build's check: "" when the bytes are a skeleton, else what is wrong; the atlas
// paths become links.
std::string CheckSkeletonData(const std::string& bytes, engine::AssetLinks& links);

// The parsed skeleton of an asset, parsed once while anyone holds it; nullptr (logged) when the
// asset is missing or its document is not a skeleton. Main thread.
std::shared_ptr<const SkeletonData> SkeletonDataOf(const engine::SkeletonDataAsset* asset);

}  // namespace keel::skeleton
