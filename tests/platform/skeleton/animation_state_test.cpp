// Animation state: the order of start, event, complete and end notices across loops and seams,
// time scale, zero deltas, listeners that change the state, and parse errors of the data.
#include <stdexcept>

#include "platform/skeleton/animation_state.h"
#include "tests/platform/skeleton/skeleton_fixture.h"

namespace keel::testing {
namespace {

using skeleton::AnimationState;
using skeleton::NoticeKind;
using Lines = std::vector<std::string>;

// Follows "beat", one second long with event keys at 0, 0.5 and its end, through total times 0.25,
// 0.75, 1.25, 2.0, 2.25 and 4.25. Each Take hands over the notices gathered since the one before,
// so every check covers a single step. The steps are multiples of 0.25, which floats hold exactly,
// so landing on a seam is exact as well.
TEST(AnimationState, LoopingNoticesInOrderWithEventsAtTheSeam) {
    AnimationState state(ChainData());
    NoticeLog log;
    log.Attach(state);
    state.SetAnimation(0, "beat", true);
    // Start is sent from within SetAnimation, before any Update.
    EXPECT_EQ(log.Take(), Lines{"start beat"});
    state.Update(0.25f);  // the first window includes time 0
    EXPECT_EQ(log.Take(), Lines{"event zero"});
    state.Update(0.5f);  // to 0.75
    EXPECT_EQ(log.Take(), Lines{"event half"});
    state.Update(0.5f);  // across the seam to 1.25: the end key, Complete, then time 0 again
    EXPECT_EQ(log.Take(), (Lines{"event end", "complete beat 1", "event zero"}));
    // Landing on 2.0 finishes the second loop, but the time-0 key of the third is left to the next
    // update. An update thus includes the time it ends on, and a key on the seam is neither lost
    // nor heard twice.
    state.Update(0.75f);  // exactly onto the seam at 2.0
    EXPECT_EQ(log.Take(), (Lines{"event half", "event end", "complete beat 2"}));
    state.Update(0.25f);  // the loop that starts on the seam still hears its time-0 key
    EXPECT_EQ(log.Take(), Lines{"event zero"});
    // From 2.25 to 4.25 the seams at 3.0 and 4.0 are both crossed. Each loop's notices come out
    // complete and in order, not merged into one Complete.
    state.Update(2.0f);  // two whole loops in one update
    EXPECT_EQ(log.Take(), (Lines{"event half", "event end", "complete beat 3", "event zero",
                                 "event half", "event end", "complete beat 4", "event zero"}));
    // Replacing an animation ends the old one before the new one starts; ClearTracks ends it with
    // nothing to follow.
    state.SetAnimation(0, "swing", true);
    EXPECT_EQ(log.Take(), (Lines{"end beat", "start swing"}));
    state.ClearTracks();
    EXPECT_EQ(log.Take(), Lines{"end swing"});
}

TEST(AnimationState, OnceCompletesOnceAndHolds) {
    AnimationState state(ChainData());
    NoticeLog log;
    log.Attach(state);
    state.SetAnimation(0, "beat", false);
    // Goes past the one-second length in a single step: each key fires once, then Complete. The
    // further update below is silent, yet the track keeps its entry.
    state.Update(1.5f);
    EXPECT_EQ(log.Take(),
              (Lines{"start beat", "event zero", "event half", "event end", "complete beat 1"}));
    state.Update(1.0f);
    EXPECT_TRUE(log.Take().empty());
    EXPECT_NE(state.current(0), nullptr);  // held until replaced
}

TEST(AnimationState, TimeScalesAndZeroDeltas) {
    AnimationState state(ChainData());
    NoticeLog log;
    log.Attach(state);
    state.SetAnimation(0, "beat", true)->timeScale = 2;
    log.Take();
    // The time-0 key is not used up by a zero delta; it stays pending and fires with the next
    // update that moves time.
    state.Update(0);
    EXPECT_TRUE(log.Take().empty());  // nothing fires on a zero delta, not even time 0
    state.timeScale = 0.5f;           // 0.5 * 2: real time
    // The two scales multiply: 0.5 * 0.5 * 2 moves the track by 0.5, exactly onto the "half" key,
    // which counts as reached.
    state.Update(0.5f);
    EXPECT_EQ(log.Take(), (Lines{"event zero", "event half"}));
    EXPECT_FLOAT_EQ(state.current(0)->time, 0.5f);
    // A negative scale does not play backwards: time stays at 0.5 and nothing fires.
    state.timeScale = -1;
    state.Update(1);
    EXPECT_TRUE(log.Take().empty());
    EXPECT_FLOAT_EQ(state.current(0)->time, 0.5f);
}

TEST(AnimationState, EventPayloadsAndUnknownNames) {
    AnimationState state(ChainData());
    skeleton::EventData got;
    state.Listen(NoticeKind::Event, [&](auto& n) {
        // The payload is copied out, so the checks can read it after Update has returned. The name
        // test is needed because 0.6 also passes the "zero" key.
        if (n.event->name == "half") got = *n.event;
    });
    // An unknown name gives null rather than an exception, and the track can still be set
    // afterwards.
    EXPECT_EQ(state.SetAnimation(0, "nope", true), nullptr);
    state.SetAnimation(0, "beat", true);
    state.Update(0.6f);
    EXPECT_EQ(got.intValue, 7);
    EXPECT_FLOAT_EQ(got.floatValue, 0.5f);
    EXPECT_EQ(got.stringValue, "s");
}

TEST(AnimationState, ListenersMayChangeTheState) {
    AnimationState state(ChainData());
    NoticeLog log;
    int once = 0;
    // A one-shot completion listener that removes itself and starts another animation.
    once = state.Listen(NoticeKind::Complete, [&](auto&) {
        state.Unlisten(once);
        state.SetAnimation(0, "swing", false);
    });
    // The log is attached after the one-shot, yet it must hear "complete beat 1" before the "end
    // beat" and "start swing" that the one-shot causes. Notices raised inside a listener therefore
    // wait until the current one has been delivered.
    log.Attach(state);
    state.SetAnimation(0, "beat", true);
    state.Update(1.0f);
    EXPECT_EQ(log.Take(), (Lines{"start beat", "event zero", "event half", "event end",
                                 "complete beat 1", "end beat", "start swing"}));
    state.Update(1.0f);
    EXPECT_EQ(log.Take(), Lines{"complete swing 1"});  // the one-shot is gone
}

TEST(AnimationState, ListenerErrorsReachTheCallerAndTheStateGoesOn) {
    AnimationState state(ChainData());
    int heard = 0;
    state.Listen(NoticeKind::Event, [&](auto&) {
        ++heard;
        throw std::runtime_error("script error");
    });
    state.SetAnimation(0, "beat", true);
    // The window to 0.6 holds "zero" and "half". The first one throws, and the second is not kept
    // for a later update.
    EXPECT_THROW(state.Update(0.6f), std::runtime_error);  // zero; half is dropped
    EXPECT_EQ(heard, 1);
    // Time goes from 0.6 to 1.1 and passes the end key. Had the first throw held time back, this
    // update would only reach 0.5 and the loop count below would still be 0.
    EXPECT_THROW(state.Update(0.5f), std::runtime_error);  // end: time still advanced
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(state.current(0)->loops, 1);
}

TEST(SkeletonData, ParseErrorsNameTheField) {
    struct Case {
        const char* json;
        const char* error;
    };
    // Each document breaks one rule, and the expected text gives the path to the offending field,
    // with list indexes counted from 0. In the rotate case, times 1 and then 0.5 blame key [1],
    // the later one in the list.
    const Case cases[] = {
        {"[", "not valid JSON"},
        {"[]", "(document): must be an object"},
        {R"({"bones": [{"name": "a"}]})", "atlases: missing"},
        {R"({"atlases": [], "bones": [{"name": "a"}]})", "atlases: needs at least one atlas"},
        {R"({"atlases": ["x"], "bones": [{"name": "a"}, {"name": "b", "parent": "c"}]})",
         "bones[1].parent: no earlier bone named 'c'"},
        {R"({"atlases": ["x"], "bones": [{"name": "a", "x": "1"}]})", "bones[0].x: must be a number"},
        {R"({"atlases": ["x"], "bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "z"}]})",
         "slots[0].bone: no bone named 'z'"},
        {R"({"atlases": ["x"], "bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
             "skins": {"default": {"s": {"i": {"atlas": 1}}}}})",
         "skins.default.s.i.atlas: no atlas with that index"},
        {R"({"atlases": ["x"], "bones": [{"name": "a"}], "animations": {"m": {"bones": {"a":
             {"rotate": [{"time": 1}, {"time": 0.5}]}}}}})",
         "animations.m.bones.a.rotate[1].time: before the key ahead of it"},
        {R"({"atlases": ["x"], "bones": [{"name": "a"}], "animations": {"m": {"bones": {"a":
             {"wobble": []}}}}})",
         "animations.m.bones.a.wobble: must be rotate, translate or scale"},
        {R"({"atlases": ["x"], "bones": [{"name": "a"}], "animations": {"m": {"bones": {"a":
             {"scale": [{"curve": "bezier"}]}}}}})",
         "animations.m.bones.a.scale[0].curve: must be \"linear\" or \"stepped\""},
        {R"({"atlases": ["x"], "bones": [{"name": "a"}], "animations": {"m": {"duration": 1,
             "events": [{"time": 2, "name": "e"}]}}})",
         "animations.m.duration: shorter than its last key"},
        {R"({"atlases": ["x"], "bones": [{"name": "a"}], "animations": {"m": {
             "events": [{"time": 0}]}}})",
         "animations.m.events[0].name: missing"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(skeleton::ParseSkeletonData(std::string(c.json), &error), nullptr) << c.json;
        // The text is looked for anywhere in the message, so the parser may put more around it.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(SkeletonData, DurationDefaultsToTheLastKey) {
    std::string error;
    // No duration is given. The translate key at 0.75 is later than the event at 0.5, so the
    // latest time over both kinds of key counts, not the one written last.
    auto data = skeleton::ParseSkeletonData(
        std::string(R"({"atlases": ["x"], "bones": [{"name": "a"}], "animations": {"m": {
            "bones": {"a": {"translate": [{"time": 0.75, "x": 1}]}},
            "events": [{"time": 0.5, "name": "e"}]}}})"),
        &error);
    ASSERT_TRUE(data) << error;
    EXPECT_FLOAT_EQ(data->FindAnimation("m")->duration, 0.75f);
    // A bone without a parent has the index -1.
    EXPECT_EQ(data->bones[0].parent, -1);
}

}  // namespace
}  // namespace keel::testing
