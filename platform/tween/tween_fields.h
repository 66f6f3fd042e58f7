#pragma once
// Tween settings as reflected component fields: a curve is an array of keys in a layout, each
// [time, value, inTangent, outTangent] (null or [] is the empty curve); eases and loop types
// go by name. Curves are not script properties (no script value holds them).
//
//   "curve": [[0, 0, 0, 2], [1, 1, 0, 0]], "loopType": "Yoyo", "ease": "OutBack"
//   t.Field("curve", &Fader::curve, Save | Clone);
//
// Any thread.

#include <nlohmann/json.hpp>
#include <span>
#include <string>

#include "platform/engine/component_registry.h"
#include "platform/tween/ease.h"
#include "platform/tween/tween.h"

namespace keel::engine::detail {

template <>
struct FieldCodec<tween::AnimationCurve> {
    static constexpr FieldKind KIND = FieldKind::Curve;
    static std::string Check(const nlohmann::json& v, const LayoutReferences&) {
        if (v.is_null()) return "";
        if (!v.is_array()) return JsonTypeError(v, "an array of curve keys");
        for (size_t i = 0; i < v.size(); ++i) {
            std::string e = CheckFloats(v[i], 4, "a key of 4 numbers");
            if (!e.empty()) return "key " + std::to_string(i) + ": " + e;
        }
        return "";
    }
    static void Read(const nlohmann::json& v, tween::AnimationCurve& out, const BuildReferences&) {
        out = tween::AnimationCurve();
        if (v.is_null()) return;
        for (const nlohmann::json& k : v) {
            float f[4];
            ReadFloats(k, f, 4);
            out.AddKey({f[0], f[1], f[2], f[3]});
        }
    }
    static nlohmann::json Write(const tween::AnimationCurve& v, const DumpReferences&) {
        nlohmann::json a = nlohmann::json::array();
        for (const tween::CurveKey& k : v.keys())
            a.push_back({JsonFloat(k.time), JsonFloat(k.value), JsonFloat(k.inTangent),
                         JsonFloat(k.outTangent)});
        return a;
    }
    static void Copy(const tween::AnimationCurve& s, tween::AnimationCurve& d,
                     const CloneReferences&) {
        d = s;
    }
    static FieldValue ToValue(const tween::AnimationCurve&) { return nullptr; }
    static std::string FromValue(const FieldValue&, tween::AnimationCurve&) {
        return "a curve is set in layouts only";
    }
};

}  // namespace keel::engine::detail

namespace keel::tween {

inline constexpr engine::EnumName LOOP_TYPE_NAMES[] = {
    {"Restart", static_cast<int32_t>(LoopType::Restart)},
    {"Yoyo", static_cast<int32_t>(LoopType::Yoyo)},
    {"Incremental", static_cast<int32_t>(LoopType::Incremental)},
};
// The names of EaseNames() as enum names of fields.
std::span<const engine::EnumName> EaseFieldNames();

}  // namespace keel::tween
