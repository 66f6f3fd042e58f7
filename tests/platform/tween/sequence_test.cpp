/*
 * Checks how a sequence places its children in time and drives them through loops, nesting, kills
 * and restarts. The tests build a sequence from linear float tweens on x, y and z, then move it by
 * frames of a quarter second or by one direct Advance. Results are read from those values and from
 * the events list, to which the noted callbacks add their names in firing order. Children may
 * share a value, because a child takes its start value when its turn comes and not when it is
 * built.
 */
#include <gtest/gtest.h>

#include "tests/platform/tween/tween_fixture.h"

namespace keel::tween {
namespace {

using testing::TweenTest;

class SequenceTiming : public TweenTest {
protected:
    // A linear float tween of one of the fixture's extra values.
    TweenerRef Of(float& v, float end, float duration) {
        // The getter reads v by reference when the tween starts. In the first test the second x
        // tween therefore runs from 1 to 2 and shows 1.5 half way; a start of 0 read at building
        // time would show 1.
        auto t = Tweens::To<float>([&v] { return v; }, [&v](float n) { v = n; }, end, duration);
        t->SetEase(Ease::Linear);
        return t;
    }
    float x = 0, y = 0, z = 0;
};

TEST_F(SequenceTiming, AppendJoinInsertIntervalAndCallbacks) {
    SequenceRef s = Tweens::Sequence();
    s->Append(Of(x, 1, 1.0f))             // [0, 1]
        .Join(Of(y, 1, 0.5f))             // [0, 0.5]
        .AppendInterval(0.5f)             // to 1.5
        .Append(Of(x, 2, 0.5f))           // [1.5, 2], from where the first x tween ended
        .Insert(0.25f, Of(z, 1, 0.25f))   // [0.25, 0.5]
        .AppendCallback(Note("end"))      // at 2
        .InsertCallback(0, Note("zero"))
        .InsertCallback(1.0f, Note("one"));
    s->OnComplete(Note("complete"));
    // Joined and inserted parts that end before the sequence does add nothing: 1 + 0.5 + 0.5 = 2.
    EXPECT_EQ(s->Duration(), 2.0f);

    struct Frame {
        float x, y, z;
        std::vector<std::string> events;
    };
    // Each row is the state after one more frame. Events pile up, so a row repeats the names
    // before it. z is still 0 in the first row because its tween only begins at 0.25.
    const Frame frames[] = {
        {0.25f, 0.5f, 0, {"zero"}},      // t = 0.25
        {0.5f, 1, 1, {"zero"}},          // 0.5
        {0.75f, 1, 1, {"zero"}},         // 0.75
        {1, 1, 1, {"zero", "one"}},      // 1.0
        {1, 1, 1, {"zero", "one"}},      // 1.25: the interval
        {1, 1, 1, {"zero", "one"}},      // 1.5: the second x tween starts at 1
        {1.5f, 1, 1, {"zero", "one"}},   // 1.75
        {2, 1, 1, {"zero", "one", "end", "complete"}},
    };
    for (const Frame& f : frames) {
        eng().Tick();
        SCOPED_TRACE(engine::Time::frameCount());
        EXPECT_FLOAT_EQ(x, f.x);
        EXPECT_FLOAT_EQ(y, f.y);
        EXPECT_FLOAT_EQ(z, f.z);
        EXPECT_EQ(events, f.events);
    }
    EXPECT_FALSE(s->IsActive());
}

TEST_F(SequenceTiming, JoinRunsWithTheLastAppendedNotAfterIt) {
    SequenceRef s = Tweens::Sequence();
    s->Append(Of(x, 1, 1.0f)).Append(Of(y, 1, 1.0f)).Join(Of(z, 1, 0.5f));
    // Had z been placed after y, the length would be 2.5.
    EXPECT_EQ(s->Duration(), 2.0f);
    eng().RunFrames(5);  // 1.25 s: y and z both 0.25 s in
    EXPECT_FLOAT_EQ(y, 0.25f);
    EXPECT_FLOAT_EQ(z, 0.5f);
}

TEST_F(SequenceTiming, PrependIntervalAndChildDelay) {
    SequenceRef s = Tweens::Sequence();
    auto delayed = Of(y, 1, 0.5f);
    delayed->SetDelay(0.25f);
    // The interval pushes everything back: x runs from 0.5 to 1, y waits from 1 to 1.25 and runs
    // until 1.75. The child's delay counts towards the sequence's length.
    s->Append(Of(x, 1, 0.5f)).Append(delayed).PrependInterval(0.5f);
    EXPECT_EQ(s->Duration(), 1.75f);  // 0.5 + 0.5 + 0.25 + 0.5
    eng().RunFrames(2);
    EXPECT_EQ(x, 0);
    eng().RunFrames(2);
    EXPECT_EQ(x, 1);
    eng().RunFrames(2);  // 1.5 s: the y tween is 0.25 s past its delay
    EXPECT_FLOAT_EQ(y, 0.5f);
}

TEST_F(SequenceTiming, RestartLoopsRewindEveryChild) {
    SequenceRef s = Tweens::Sequence();
    s->Append(Of(x, 1, 0.5f)).Append(Of(x, 2, 0.5f)).AppendCallback(Note("end"));
    s->SetLoops(2, LoopType::Restart);
    // One loop is four frames. The fourth lands on the loop's end and already shows the next
    // loop's start, 0 and not 2; only the last loop stays on 2. The callback at the end still
    // fires in both loops.
    const float expected[] = {0.5f, 1, 1.5f, 0, 0.5f, 1, 1.5f, 2};
    for (float e : expected) {
        eng().Tick();
        EXPECT_FLOAT_EQ(x, e);
    }
    EXPECT_EQ(events, (std::vector<std::string>{"end", "end"}));
}

TEST_F(SequenceTiming, YoyoLoopsPlayBackwards) {
    SequenceRef s = Tweens::Sequence();
    s->Append(Of(x, 1, 0.5f)).Append(Of(x, 2, 0.5f));
    s->SetLoops(2, LoopType::Yoyo);
    // On the way back the children run in reverse order, the second from 2 to 1 and then the first
    // from 1 to 0, so the sequence finishes where it began.
    const float expected[] = {0.5f, 1, 1.5f, 2, 1.5f, 1, 0.5f, 0};
    for (float e : expected) {
        eng().Tick();
        EXPECT_FLOAT_EQ(x, e);
    }
    EXPECT_FALSE(s->IsActive());
}

TEST_F(SequenceTiming, NestedSequenceWithLoops) {
    SequenceRef inner = Tweens::Sequence();
    inner->Append(Of(x, 1, 0.5f)).OnComplete(Note("inner complete"));
    inner->SetLoops(2);
    SequenceRef outer = Tweens::Sequence();
    outer->Append(inner).Append(Of(y, 1, 0.5f));
    // The inner sequence counts with its loops: 2 * 0.5 + 0.5.
    EXPECT_EQ(outer->Duration(), 1.5f);
    eng().RunFrames(3);  // 0.75 s: the inner's second loop, half way
    EXPECT_FLOAT_EQ(x, 0.5f);
    EXPECT_EQ(y, 0);
    eng().RunFrames(3);
    EXPECT_EQ(x, 1);
    EXPECT_FLOAT_EQ(y, 1);
    // Completion is told once, after the last loop, not once for each loop.
    EXPECT_EQ(events, std::vector<std::string>{"inner complete"});
    // The children left the driver: only the outer sequence was ever listed.
    EXPECT_FALSE(outer->IsActive());
    EXPECT_TRUE(inner->IsInSequence());
}

TEST_F(SequenceTiming, ABigStepFiresEverythingInOrder) {
    eng().Tick();  // the clock runs; then one frame of 5 s
    SequenceRef s = Tweens::Sequence();
    s->AppendCallback(Note("a")).Append(Of(x, 1, 1.0f)).AppendCallback(Note("b"));
    s->Append(Of(x, 3, 1.0f)).AppendCallback(Note("c")).SetLoops(2);
    // One step covers both loops of 2 s and a second to spare. Callbacks must fire in time order
    // across the loop boundary, so "c" of the first loop comes before "a" of the second.
    s->Advance(5.0f);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(events, (std::vector<std::string>{"a", "b", "c", "a", "b", "c"}));
}

TEST_F(SequenceTiming, KilledFromInsideAChildCallback) {
    SequenceRef s = Tweens::Sequence();
    auto first = Of(x, 1, 0.5f);
    auto second = Of(y, 1, 0.5f);
    // The kill arrives while the sequence is still stepping this child, so stepping must cope with
    // the sequence ending beneath it. The child's last value is written before its callback, which
    // is why x is 1.
    first->OnComplete([&] { s->Kill(); });
    second->OnKill(Note("second killed"));
    s->Append(first).Append(second).OnKill(Note("sequence killed"));
    eng().RunFrames(4);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 0);  // never started
    EXPECT_FALSE(s->IsActive());
    EXPECT_FALSE(second->IsActive());
    // The sequence reports its own kill before those of its children, and a child that never
    // started reports too.
    EXPECT_EQ(events, (std::vector<std::string>{"sequence killed", "second killed"}));
}

TEST_F(SequenceTiming, KillWithCompletionAndControl) {
    SequenceRef s = Tweens::Sequence();
    s->Append(Of(x, 1, 1.0f)).Append(Of(y, 2, 1.0f)).AppendCallback(Note("end"));
    eng().Tick();
    s->Pause();
    EXPECT_FALSE(s->IsPlaying());
    eng().Tick();
    EXPECT_FLOAT_EQ(x, 0.25f);
    s->Play();
    EXPECT_TRUE(s->IsPlaying());
    // Killing with completion takes unfinished children to their ends, also y, whose turn had not
    // come, and fires the callbacks still ahead.
    s->Kill(true);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(events, std::vector<std::string>{"end"});
}

TEST_F(SequenceTiming, RefusesTweensThatCannotJoin) {
    SequenceRef a = Tweens::Sequence();
    SequenceRef b = Tweens::Sequence();
    auto t = Of(x, 1, 1.0f);
    a->Append(t);
    b->Append(t);       // already in a
    b->Append(b);       // itself
    b->Append(nullptr);
    auto dead = Of(y, 1, 1.0f);
    dead->Kill();
    b->Append(dead);
    // A refused tween adds no time, so 0 shows that none of the four got in, and a keeps the tween
    // it already had.
    EXPECT_EQ(b->Duration(), 0.0f);
    EXPECT_EQ(a->Duration(), 1.0f);
}

TEST_F(SequenceTiming, RestartRewindsWithoutFiringCallbacksTwice) {
    SequenceRef s = Tweens::Sequence();
    s->AppendCallback(Note("zero")).Append(Of(x, 1, 1.0f)).SetAutoKill(false);
    eng().RunFrames(2);
    EXPECT_FLOAT_EQ(x, 0.5f);
    s->Restart();
    // Restart puts x back at once but fires nothing; the callback at time 0 comes again with the
    // next frame.
    EXPECT_EQ(x, 0);
    EXPECT_EQ(events, std::vector<std::string>{"zero"});
    eng().Tick();
    EXPECT_FLOAT_EQ(x, 0.25f);
    EXPECT_EQ(events, (std::vector<std::string>{"zero", "zero"}));
    // Appending to a killed sequence is refused: the tween plays on its own.
    s->Kill();
    auto late = Of(y, 1, 1.0f);
    s->Append(late);
    EXPECT_FALSE(late->IsInSequence());
    // The length can still be read after the kill and has not grown by the refused tween.
    EXPECT_EQ(s->Duration(), 1.0f);
}

}  // namespace
}  // namespace keel::tween
