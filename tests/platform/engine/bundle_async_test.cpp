// Asynchronous bundle opens and asset loads: completion on the main thread, a frame later or more.
#include <gtest/gtest.h>

#include <thread>

#include "platform/engine/assets.h"
#include "platform/engine/component.h"
#include "tests/platform/engine/bundle_fixture.h"

using namespace keel::engine;
using keel::testing::BundleTest;

namespace {

// Requests bundle opens and asset loads, then ticks the engine by hand until each request reports
// done, so the tests decide when a frame passes. Work may finish on another thread at any moment,
// but a request changes to done only during a tick. The tests use that gap: between the request
// and the first tick they load the same asset directly, unload the bundle or shut the engine down,
// and then check what the request ends up holding. Requests are shared pointers, so they can still
// be asked after their bundle is gone.
class BundlesAsync : public BundleTest {
protected:
    // The writer packs the bytes of bad.png without decoding them, so the bundle opens and the
    // damage shows only when that entry is loaded.
    std::string WriteSmall() {
        AssetBundleWriter w;
        w.Add("text", AssetKind::Text, "hello");
        w.Add("tex.png", AssetKind::Texture2D, keel::testing::MakePng(8, 6));
        w.Add("bad.png", AssetKind::Texture2D, "nope");
        return WriteBundle("small", w);
    }
};

// Waits for one operation inside a routine and notes the frame it resumed in.
struct Waiter : ScriptComponent {
    // Must be set before the routine starts, because the body reads it when it reaches the wait.
    std::shared_ptr<AsyncOperation> op;
    // Stays -1 until the routine resumes, so a value of 0 or more doubles as the finished signal.
    int resumedFrame = -1;
    Routine Wait() {
        co_await WaitFor(op);
        resumedFrame = Time::frameCount();
    }
};

TEST_F(BundlesAsync, OpenCompletesOnTheMainThreadAFrameLaterOrMore) {
    std::string path = WriteSmall();
    eng().Tick();
    int started = Time::frameCount();
    auto req = AssetBundle::LoadFromFileAsync(path);
    std::thread::id completedOn;
    int completedFrame = -1;
    // The callback writes to locals by reference, so the request has to complete before the test
    // returns.
    req->OnCompleted([&] {
        completedOn = std::this_thread::get_id();
        completedFrame = Time::frameCount();
    });
    EXPECT_FALSE(req->isDone());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the worker is long done
    EXPECT_FALSE(req->isDone());                                 // nothing completes between frames
    TickUntil([&] { return req->isDone(); });
    EXPECT_EQ(completedOn, std::this_thread::get_id());
    // Greater than, not started + 1: the worker runs in real time, so the number of frames it
    // takes varies.
    EXPECT_GT(completedFrame, started);
    ASSERT_NE(req->assetBundle(), nullptr);
    EXPECT_EQ(req->assetBundle()->path(), path);
}

TEST_F(BundlesAsync, AFailedOrDuplicateOpenCompletesWithNoBundleAndAnError) {
    std::string path = WriteSmall();
    auto first = AssetBundle::LoadFromFileAsync(path);
    // Requested while the first open is still pending. The earlier request wins, so the path
    // counts as taken before the first bundle exists.
    auto second = AssetBundle::LoadFromFileAsync(path);
    auto missing = AssetBundle::LoadFromFileAsync(PathOf("missing"));
    TickUntil([&] { return first->isDone() && second->isDone() && missing->isDone(); });
    EXPECT_NE(first->assetBundle(), nullptr);
    EXPECT_EQ(second->assetBundle(), nullptr);
    EXPECT_EQ(missing->assetBundle(), nullptr);
    EXPECT_TRUE(
        LoggedContaining("because another AssetBundle with the same files is already loaded."));
    EXPECT_TRUE(LoggedContaining("Unable to open archive file: " + PathOf("missing")));
}

TEST_F(BundlesAsync, AssetLoadResumesAWaitingRoutineWithTheSameObjectAsASyncLoad) {
    AssetBundle* b = AssetBundle::LoadFromFile(WriteSmall());
    ASSERT_NE(b, nullptr);
    GameObject* go = GameObject::Create("waiter");
    auto* w = go->AddComponent<Waiter>();
    eng().Tick();
    int started = Time::frameCount();
    auto req = b->LoadAssetAsync<Texture2D>("tex.png");
    w->op = req;
    w->StartCoroutine(w->Wait());
    // Waits for the routine rather than the request, since the wake-up of the waiting routine is
    // what is being tested.
    TickUntil([&] { return w->resumedFrame >= 0; });
    EXPECT_GT(w->resumedFrame, started);
    ASSERT_NE(req->asset<Texture2D>(), nullptr);
    EXPECT_EQ(req->asset<Texture2D>()->width(), 8);
    EXPECT_EQ(b->LoadAsset<Texture2D>("tex.png"), req->asset());

    // Already loaded: still completes on a later frame, with the same object.
    int again = Time::frameCount();
    auto cached = b->LoadAssetAsync("tex.png");
    EXPECT_FALSE(cached->isDone());
    // One tick is enough because nothing has to be decoded: requested in frame 7, it is done in
    // frame 8.
    eng().Tick();
    EXPECT_TRUE(cached->isDone());
    EXPECT_EQ(Time::frameCount(), again + 1);
    EXPECT_EQ(cached->asset(), req->asset());
}

TEST_F(BundlesAsync, ASyncLoadWhileAnAsyncOneIsPendingGivesOneObject) {
    AssetBundle* b = AssetBundle::LoadFromFile(WriteSmall());
    auto a1 = b->LoadAssetAsync("text");
    auto a2 = b->LoadAssetAsync<TextAsset>("text");
    // No tick has run since the two requests, so both are still pending here. They must later take
    // over this object instead of making their own.
    TextAsset* sync = b->LoadAsset<TextAsset>("text");
    TickUntil([&] { return a1->isDone() && a2->isDone(); });
    EXPECT_EQ(a1->asset(), sync);
    EXPECT_EQ(a2->asset(), sync);
}

TEST_F(BundlesAsync, MissingDamagedOrUnloadedCompleteWithNoAsset) {
    AssetBundle* b = AssetBundle::LoadFromFile(WriteSmall());
    // Three separate causes: a name the bundle does not list, an entry stored as another kind, and
    // bytes that do not decode.
    auto missing = b->LoadAssetAsync("nothing");
    auto wrongKind = b->LoadAssetAsync<AudioClip>("text");
    auto damaged = b->LoadAssetAsync("bad.png");
    TickUntil([&] { return missing->isDone() && wrongKind->isDone() && damaged->isDone(); });
    EXPECT_EQ(missing->asset(), nullptr);
    EXPECT_EQ(wrongKind->asset(), nullptr);
    EXPECT_EQ(damaged->asset(), nullptr);
    EXPECT_TRUE(LoggedContaining("The asset 'bad.png' (texture)"));

    auto orphaned = b->LoadAssetAsync("tex.png");
    // Unloading before the next tick leaves the request without a bundle. It must still complete,
    // or a routine waiting on it would never resume.
    b->Unload(true);
    TickUntil([&] { return orphaned->isDone(); });
    EXPECT_EQ(orphaned->asset(), nullptr);
}

TEST_F(BundlesAsync, ShutdownWithLoadsInFlightLeavesNothingBehind) {
    AssetBundle* b = AssetBundle::LoadFromFile(WriteSmall());
    std::vector<std::shared_ptr<AssetBundleRequest>> reqs;
    // Odd i asks for the texture and even i for the text, ten of each, with no tick to complete
    // them.
    for (int i = 0; i < 20; ++i) reqs.push_back(b->LoadAssetAsync(i % 2 ? "tex.png" : "text"));
    auto open = AssetBundle::LoadFromFileAsync(PathOf("small"));
    eng().Shutdown();
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
    EXPECT_EQ(detail::OrphanCount(), 0u);
}

}  // namespace
