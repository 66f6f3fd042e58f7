// SkeletonData: lookups, the JSON reader with the path of a bad field in its errors, the
// content build's check, and the per-asset cache of parsed skeletons.
#include "platform/skeleton/skeleton_data.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "platform/engine/json_reader.h"
#include "platform/engine/log.h"

namespace keel::skeleton {

using nlohmann::json;

namespace {

// Turns the JSON form of a skeleton into checked data that refers to its parts by index. Read goes
// through atlases, bones, slots, skins and animations in that order, because the later parts
// resolve names and indices against the earlier ones. The readers pass along the path of the value
// at hand and throw BadField with it; the public functions catch that and turn it into an error
// text or a log line. SkeletonDataOf adds a cache of weak pointers, so a parsed skeleton is shared
// while someone holds it.
struct BadField : std::runtime_error {
    BadField(const std::string& path, const std::string& what)
        : std::runtime_error(path + ": " + what) {}
};

// Fetches a required member. The path is empty at the top level of the document, so a missing list
// of bones reads "bones: missing", with no leading dot.
const json& Member(const json& obj, const char* key, const std::string& path) {
    auto it = obj.find(key);
    if (it == obj.end()) throw BadField(path.empty() ? key : path + "." + key, "missing");
    return *it;
}

// An absent key gives the fallback, but a key that is present with another type, null included, is
// an error.
float Number(const json& obj, const char* key, const std::string& path, float fallback) {
    auto it = obj.find(key);
    if (it == obj.end()) return fallback;
    if (!it->is_number()) throw BadField(path + "." + key, "must be a number");
    return it->get<float>();
}

// A null fallback makes the text required; otherwise an absent key gives a copy of the fallback.
// The pointer is read only during the call.
std::string Text(const json& obj, const char* key, const std::string& path,
                 const std::string* fallback) {
    auto it = obj.find(key);
    if (it == obj.end()) {
        if (fallback) return *fallback;
        throw BadField(path + "." + key, "missing");
    }
    if (!it->is_string()) throw BadField(path + "." + key, "must be a text");
    return it->get<std::string>();
}

// A named object, because Text takes its fallback by pointer.
const std::string EMPTY;

void RequireObject(const json& v, const std::string& path) {
    if (!v.is_object()) throw BadField(path, "must be an object");
}

void RequireArray(const json& v, const std::string& path) {
    if (!v.is_array()) throw BadField(path, "must be an array");
}

// Calls f(item, itemPath) for each element of an array of objects.
template <class F>
void EachObject(const json& items, const std::string& path, F&& f) {
    // A JSON object also reports a size, so the type has to be settled before the loop indexes by
    // number.
    RequireArray(items, path);
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string p = path + "[" + std::to_string(i) + "]";
        RequireObject(items[i], p);
        f(items[i], p);
    }
}

// Resolves each parent to an index while reading. FindBone sees only the bones stored so far, so a
// parent must stand earlier in the array. That rules out cycles and gives the order
// Skeleton::UpdateWorldTransform relies on for its single forward pass.
void ReadBones(const json& bones, const std::string& path, SkeletonData& d) {
    EachObject(bones, path, [&](const json& b, const std::string& p) {
        BoneData bone;
        bone.name = Text(b, "name", p, nullptr);
        // Lookups return the first match, so a second bone of the same name could never be reached
        // by slots, children or animations.
        if (d.FindBone(bone.name) >= 0) throw BadField(p + ".name", "'" + bone.name + "' twice");
        if (b.contains("parent")) {
            const std::string parent = Text(b, "parent", p, nullptr);
            bone.parent = d.FindBone(parent);
            if (bone.parent < 0)
                throw BadField(p + ".parent", "no earlier bone named '" + parent + "'");
        }
        bone.x = Number(b, "x", p, 0);
        bone.y = Number(b, "y", p, 0);
        bone.rotation = Number(b, "rotation", p, 0);
        bone.scaleX = Number(b, "scaleX", p, 1);
        bone.scaleY = Number(b, "scaleY", p, 1);
        // Stored only after the parent lookup, so a bone that names itself as its parent is not
        // found and is rejected.
        d.bones.push_back(std::move(bone));
    });
}

// Needs the bones to be read already, as each slot keeps its bone's index. The array order is kept
// and decides the order in which PoseQuads emits its quads.
void ReadSlots(const json& slots, const std::string& path, SkeletonData& d) {
    EachObject(slots, path, [&](const json& s, const std::string& p) {
        SlotData slot;
        slot.name = Text(s, "name", p, nullptr);
        if (d.FindSlot(slot.name) >= 0) throw BadField(p + ".name", "'" + slot.name + "' twice");
        const std::string bone = Text(s, "bone", p, nullptr);
        slot.bone = d.FindBone(bone);
        if (slot.bone < 0) throw BadField(p + ".bone", "no bone named '" + bone + "'");
        slot.attachment = Text(s, "attachment", p, &EMPTY);
        d.slots.push_back(std::move(slot));
    });
}

// Builds a skin with one attachment list per skeleton slot, so a slot index of the skeleton also
// indexes the skin. Slots must be read first; those the skin does not mention keep an empty list.
SkinData ReadSkin(const std::string& name, const json& skin, const std::string& path,
                  const SkeletonData& d) {
    RequireObject(skin, path);
    SkinData out;
    out.name = name;
    out.slots.resize(d.slots.size());
    for (const auto& [slotName, attachments] : skin.items()) {
        const std::string sp = path + "." + slotName;
        const int slot = d.FindSlot(slotName);
        if (slot < 0) throw BadField(sp, "no slot named '" + slotName + "'");
        RequireObject(attachments, sp);
        for (const auto& [attName, a] : attachments.items()) {
            const std::string p = sp + "." + attName;
            RequireObject(a, p);
            AttachmentData att;
            att.name = attName;
            const float atlas = Number(a, "atlas", p, 0);
            att.atlas = static_cast<int>(atlas);
            // The comparison after the cast catches fractions. With two atlases, 1 passes, 1.5 is
            // cut to 1 and no longer equals the value read, and 2 is past the end, so the last two
            // are rejected.
            if (att.atlas != atlas || att.atlas < 0 ||
                att.atlas >= static_cast<int>(d.atlases.size()))
                throw BadField(p + ".atlas", "no atlas with that index");
            // Without a sprite field the attachment's own name is used as the sprite name.
            att.sprite = Text(a, "sprite", p, &attName);
            att.x = Number(a, "x", p, 0);
            att.y = Number(a, "y", p, 0);
            att.rotation = Number(a, "rotation", p, 0);
            att.scaleX = Number(a, "scaleX", p, 1);
            att.scaleY = Number(a, "scaleY", p, 1);
            att.width = Number(a, "width", p, 0);
            att.height = Number(a, "height", p, 0);
            // Zero has to stay legal, since PoseQuads replaces it with the sprite's size.
            if (att.width < 0 || att.height < 0) throw BadField(p, "a negative size");
            out.slots[slot].push_back(std::move(att));
        }
    }
    return out;
}

// An absent curve means linear. Any text besides the two known ones is an error, so a misspelled
// curve does not quietly become linear.
CurveKind ReadCurve(const json& key, const std::string& path) {
    const std::string linear = "linear";
    const std::string curve = Text(key, "curve", path, &linear);
    if (curve == "linear") return CurveKind::Linear;
    if (curve == "stepped") return CurveKind::Stepped;
    throw BadField(path + ".curve", "must be \"linear\" or \"stepped\"");
}

// Keeps keys in time order: equal times are allowed, going back is not. A key without a time
// counts as 0, which passes only while the keys ahead of it are at 0 too.
float ReadTime(const json& key, const std::string& path, float previous) {
    const float t = Number(key, "time", path, 0);
    if (t < 0) throw BadField(path + ".time", "negative");
    if (t < previous) throw BadField(path + ".time", "before the key ahead of it");
    return t;
}

BoneTimeline ReadTimeline(int bone, BoneProperty property, const json& keys,
                          const std::string& path) {
    BoneTimeline tl{bone, property, {}};
    float previous = 0;
    EachObject(keys, path, [&](const json& k, const std::string& p) {
        BoneKey key;
        // Each accepted time becomes the lower bound for the next key: 0, 0.5, 0.5 passes, while
        // 0, 0.5, 0.4 fails at index 2.
        key.time = previous = ReadTime(k, p, previous);
        if (property == BoneProperty::Rotate) {
            key.a = Number(k, "angle", p, 0);
        } else {
            // A missing x or y takes the value that leaves the setup pose unchanged: 1 for scale,
            // which multiplies it, and 0 for translate, which is added to it.
            const float unit = property == BoneProperty::Scale ? 1.0f : 0.0f;
            key.a = Number(k, "x", p, unit);
            key.b = Number(k, "y", p, unit);
        }
        key.curve = ReadCurve(k, p);
        tl.keys.push_back(key);
    });
    return tl;
}

// Reads the bone timelines and then the events, both optional, and keeps the latest time seen in
// last. The duration is settled at the end because it depends on that value.
Animation ReadAnimation(const std::string& name, const json& a, const std::string& path,
                        const SkeletonData& d) {
    RequireObject(a, path);
    Animation anim;
    anim.name = name;
    float last = 0;
    if (auto bones = a.find("bones"); bones != a.end()) {
        RequireObject(*bones, path + ".bones");
        for (const auto& [boneName, timelines] : bones->items()) {
            const std::string bp = path + ".bones." + boneName;
            const int bone = d.FindBone(boneName);
            if (bone < 0) throw BadField(bp, "no bone named '" + boneName + "'");
            RequireObject(timelines, bp);
            static const std::pair<const char*, BoneProperty> KINDS[] = {
                {"rotate", BoneProperty::Rotate},
                {"translate", BoneProperty::Translate},
                {"scale", BoneProperty::Scale}};
            for (const auto& [kind, tl] : timelines.items()) {
                auto known = std::find_if(std::begin(KINDS), std::end(KINDS),
                                          [&](const auto& k) { return kind == k.first; });
                if (known == std::end(KINDS))
                    throw BadField(bp + "." + kind, "must be rotate, translate or scale");
                anim.timelines.push_back(ReadTimeline(bone, known->second, tl, bp + "." + kind));
                // The keys are sorted, so the final one has the timeline's largest time. An empty
                // timeline is legal but has no final key to read.
                if (!anim.timelines.back().keys.empty())
                    last = std::max(last, anim.timelines.back().keys.back().time);
            }
        }
    }
    if (auto events = a.find("events"); events != a.end()) {
        float previous = 0;
        EachObject(*events, path + ".events", [&](const json& e, const std::string& p) {
            EventData ev;
            ev.time = previous = ReadTime(e, p, previous);
            ev.name = Text(e, "name", p, nullptr);
            const float iv = Number(e, "int", p, 0);
            ev.intValue = static_cast<int>(iv);
            // A fraction is lost in the cast and shows up here: 2.5 becomes 2, the two differ, and
            // the event is rejected.
            if (ev.intValue != iv) throw BadField(p + ".int", "must be a whole number");
            ev.floatValue = Number(e, "float", p, 0);
            ev.stringValue = Text(e, "string", p, &EMPTY);
            last = std::max(last, ev.time);
            anim.events.push_back(std::move(ev));
        });
    }
    // With the last bone key at 0.5 and the last event at 1.2, an absent duration becomes 1.2, a
    // given 2 is kept, and a given 1 is rejected.
    anim.duration = Number(a, "duration", path, last);
    if (anim.duration < last)
        throw BadField(path + ".duration", "shorter than its last key");
    return anim;
}

std::shared_ptr<SkeletonData> Read(const json& j) {
    if (!j.is_object()) throw BadField("(document)", "must be an object");
    auto d = std::make_shared<SkeletonData>();
    const json& atlases = Member(j, "atlases", "");
    RequireArray(atlases, "atlases");
    if (atlases.empty()) throw BadField("atlases", "needs at least one atlas");
    for (size_t i = 0; i < atlases.size(); ++i) {
        if (!atlases[i].is_string())
            throw BadField("atlases[" + std::to_string(i) + "]", "must be an asset path");
        d->atlases.push_back(atlases[i].get<std::string>());
    }
    ReadBones(Member(j, "bones", ""), "bones", *d);
    if (d->bones.empty()) throw BadField("bones", "needs at least one bone");
    // Slots are optional: a missing key reads as an empty array and gives a skeleton that has
    // bones but shows nothing.
    ReadSlots(j.value("slots", json::array()), "slots", *d);
    if (auto skins = j.find("skins"); skins != j.end()) {
        RequireObject(*skins, "skins");
        // Read ahead of the loop because Skeleton starts with the first skin in the list. Without
        // a default skin that is the first by name, since JSON objects of this type iterate in key
        // order.
        if (auto def = skins->find("default"); def != skins->end())
            d->skins.push_back(ReadSkin("default", *def, "skins.default", *d));
        for (const auto& [name, skin] : skins->items())
            if (name != "default") d->skins.push_back(ReadSkin(name, skin, "skins." + name, *d));
    }
    if (auto anims = j.find("animations"); anims != j.end()) {
        RequireObject(*anims, "animations");
        for (const auto& [name, a] : anims->items())
            d->animations.push_back(ReadAnimation(name, a, "animations." + name, *d));
    }
    return d;
}

// Linear search for the first item with this name, or -1. It works for any element type with a
// name member, so bones, slots, skins, animations and attachments share it.
template <class T>
int IndexByName(const std::vector<T>& items, std::string_view name) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].name == name) return static_cast<int>(i);
    return -1;
}

}  // namespace

// Any slot number may be passed; one out of range finds nothing. The result points into this
// skin's vectors, so it holds only while the skin lives and its lists do not change.
const AttachmentData* SkinData::Find(int slot, std::string_view name) const {
    if (slot < 0 || slot >= static_cast<int>(slots.size())) return nullptr;
    const int i = IndexByName(slots[slot], name);
    return i < 0 ? nullptr : &slots[slot][i];
}

int SkeletonData::FindBone(std::string_view n) const { return IndexByName(bones, n); }
int SkeletonData::FindSlot(std::string_view n) const { return IndexByName(slots, n); }

// The result points into skins, so whoever keeps it must also keep the data alive, as Skeleton
// does with its shared pointer.
const SkinData* SkeletonData::FindSkin(std::string_view n) const {
    const int i = IndexByName(skins, n);
    return i < 0 ? nullptr : &skins[i];
}

const Animation* SkeletonData::FindAnimation(std::string_view n) const {
    const int i = IndexByName(animations, n);
    return i < 0 ? nullptr : &animations[i];
}

// Turns a thrown BadField into a null result and a message such as "bones[1].parent: no earlier
// bone named 'hip'". Callers that do not need the text may pass null for error.
std::shared_ptr<const SkeletonData> ParseSkeletonData(const json& j, std::string* error) {
    try {
        return Read(j);
    } catch (const BadField& e) {
        if (error) *error = e.what();
        return nullptr;
    }
}

// Fails in two stages with different messages: text that is not JSON gets its own prefix, and a
// document with wrong content gets the field path from the overload above.
std::shared_ptr<const SkeletonData> ParseSkeletonData(const std::string& bytes,
                                                      std::string* error) {
    std::string syntax;
    std::optional<json> j = engine::ReadJson(bytes, &syntax);
    if (!j) {
        if (error) *error = "not valid JSON: " + syntax;
        return nullptr;
    }
    return ParseSkeletonData(*j, error);
}

std::string CheckSkeletonData(const std::string& bytes, engine::AssetLinks& links) {
    std::string error;
    auto data = ParseSkeletonData(bytes, &error);
    if (!data) return error;
    // Reached only for a valid skeleton, so a failed check adds no links. All atlas paths go in
    // together as one JSON array.
    links.values.push_back(json(data->atlases));
    return "";
}

std::shared_ptr<const SkeletonData> SkeletonDataOf(const engine::SkeletonDataAsset* asset) {
    if (!asset) return nullptr;
    // Keyed by instance id: ids are never reused, so a destroyed asset's entry never matches.
    static std::map<int32_t, std::weak_ptr<const SkeletonData>> cache;
    // The sweep on each call drops entries whose skeleton nobody holds any more, which keeps the
    // map from growing as assets come and go.
    std::erase_if(cache, [](const auto& e) { return e.second.expired(); });
    if (auto it = cache.find(asset->GetInstanceID()); it != cache.end())
        if (auto data = it->second.lock()) return data;
    // Not const yet, because the name is filled in from the asset after parsing; the cache and the
    // callers then get it as const.
    std::shared_ptr<SkeletonData> data;
    try {
        data = Read(asset->json());
    } catch (const BadField& e) {
        engine::Log::Error("Skeleton data '" + asset->name() + "': " + e.what());
        // A failure is not cached, so the next call for the same asset parses and logs again.
        return nullptr;
    }
    data->name = asset->name();
    // The map keeps only a weak pointer. If the caller drops the returned one, the next call has
    // to parse again.
    cache[asset->GetInstanceID()] = data;
    return data;
}

}  // namespace keel::skeleton
