// ResourceManager: asynchronous requests on the loading routine of the framework host: merged
// requests, counts per callback, priorities, cancelling, failures.
#include <gtest/gtest.h>

#include <any>

#include "platform/engine/assets.h"
#include "shell/resource/resouce_obj.h"
#include "shell/resource/resource_manager.h"
#include "tests/shell/resource/resource_fixture.h"

namespace {

using keel::engine::AssetBundleWriter;
using keel::engine::AssetKind;
using keel::engine::Object;
using keel::shell::AsyncParam;
using keel::shell::Crc32;
using keel::shell::ResouceObj;
using keel::shell::ResourceManager;
using keel::shell::RES_HIGHT;
using keel::shell::RES_MIDDLE;
using keel::shell::RES_SLOW;

const std::string A = "Assets/Res/a.txt";
const std::string B = "Assets/Res/b.txt";
const std::string C = "Assets/Res/c.txt";

class ResourceManagerAsyncTest : public keel::testing::ResourceTest {
protected:
    ResourceManagerAsyncTest() {
        AssetBundleWriter texts;
        for (const auto& p : {A, B, C}) texts.Add(p, AssetKind::Text, "text of " + p);
        WriteDataBundle("texts", texts);
        WriteConfig({{A, "texts"}, {B, "texts"}, {C, "texts"}, {"Assets/Res/missing.txt", "texts"}});
        StartFramework();
    }
    ResourceManager& rm() { return ResourceManager::Instance(); }

    // A callback that appends "<tag>:<asset name or null>:<param1 as int>" to `done`.
    keel::shell::OnAsyncObjFinish Recorder(const std::string& tag) {
        return [this, tag](const std::string&, Object* obj, const AsyncParam& p1, const AsyncParam&, const AsyncParam&) {
            std::string param = p1.has_value() ? std::to_string(std::any_cast<int>(p1)) : "-";
            done.push_back(tag + ":" + (obj ? obj->name() : "null") + ":" + param);
        };
    }

    std::vector<std::string> done;
};

TEST_F(ResourceManagerAsyncTest, MergedRequestsLoadOnceAndCountEveryCallback) {
    rm().AsyncLoadResource(A, Recorder("first"), RES_MIDDLE, false, 1);
    rm().AsyncLoadResource(A, Recorder("second"), RES_MIDDLE, false, 2);
    rm().AsyncLoadResource(A, Recorder("third"), RES_MIDDLE, false, 3);
    ASSERT_NE(rm().FindLoadingRequest(Crc32::GetCrc32(A)), nullptr);
    EXPECT_EQ(rm().FindLoadingRequest(Crc32::GetCrc32(A))->m_CallBackList.size(), 3u);
    EXPECT_EQ(rm().QueuedCount(RES_MIDDLE), 1);

    TickUntil([&] { return done.size() == 3; });
    EXPECT_EQ(done, (std::vector<std::string>{"first:" + A + ":1", "second:" + A + ":2", "third:" + A + ":3"}));
    EXPECT_EQ(Refs(A), 3);
    EXPECT_EQ(BundleRefs("texts"), 1) << "loaded once";
    EXPECT_EQ(rm().FindLoadingRequest(Crc32::GetCrc32(A)), nullptr);

    // Cached now: answered before the call returns, one more hold.
    rm().AsyncLoadResource(A, Recorder("cached"), RES_SLOW, false, 4);
    EXPECT_EQ(done.back(), "cached:" + A + ":4");
    EXPECT_EQ(Refs(A), 4);
}

TEST_F(ResourceManagerAsyncTest, HigherPrioritiesAreServedFirst) {
    rm().AsyncLoadResource(A, Recorder("slow"), RES_SLOW);
    rm().AsyncLoadResource(B, Recorder("middle"), RES_MIDDLE);
    rm().AsyncLoadResource(C, Recorder("high"), RES_HIGHT);
    TickUntil([&] { return done.size() == 3; });
    EXPECT_EQ(done, (std::vector<std::string>{"high:" + C + ":-", "middle:" + B + ":-", "slow:" + A + ":-"}));
}

TEST_F(ResourceManagerAsyncTest, EachPassServesOneSlowRequest) {
    rm().AsyncLoadResource(A, Recorder("first"), RES_SLOW);
    rm().AsyncLoadResource(B, Recorder("second"), RES_SLOW);
    TickUntil([&] { return done.size() == 1; });
    EXPECT_EQ(rm().QueuedCount(RES_SLOW), 1) << "the pass ended with the first slow request";
    eng().Tick();
    EXPECT_EQ(rm().QueuedCount(RES_SLOW), 0) << "the next pass took the second";
    TickUntil([&] { return done.size() == 2; });
    EXPECT_EQ(done.back(), "second:" + B + ":-");
}

TEST_F(ResourceManagerAsyncTest, ALaterCallerDoesNotRaiseThePendingPriority) {
    rm().AsyncLoadResource(A, Recorder("slow"), RES_SLOW);
    rm().AsyncLoadResource(A, Recorder("high"), RES_HIGHT);
    EXPECT_EQ(rm().QueuedCount(RES_SLOW), 1);
    EXPECT_EQ(rm().QueuedCount(RES_HIGHT), 0);
    EXPECT_EQ(rm().FindLoadingRequest(Crc32::GetCrc32(A))->m_Priority, RES_SLOW);
    TickUntil([&] { return done.size() == 2; });
    EXPECT_EQ(done.front(), "slow:" + A + ":-");
}

TEST_F(ResourceManagerAsyncTest, CancellingTheOnlyRecordCallerDropsAQueuedRequest) {
    int calls = 0;
    auto onDone = [&](const std::string&, ResouceObj*, const AsyncParam&, const AsyncParam&, const AsyncParam&) { ++calls; };
    for (auto priority : {RES_HIGHT, RES_MIDDLE, RES_SLOW}) {
        ResouceObj only;
        only.m_Crc = Crc32::GetCrc32(A);
        rm().AsyncLoadResource(A, &only, onDone, priority);
        EXPECT_EQ(rm().QueuedCount(priority), 1);
        EXPECT_TRUE(rm().CancleLoad(&only));
        EXPECT_EQ(rm().QueuedCount(priority), 0);
        EXPECT_EQ(rm().FindLoadingRequest(only.m_Crc), nullptr);
    }

    // Another caller still waits: the request stays and that caller is served.
    ResouceObj mine, theirs;
    mine.m_Crc = theirs.m_Crc = Crc32::GetCrc32(B);
    rm().AsyncLoadResource(B, &mine, onDone, RES_MIDDLE);
    rm().AsyncLoadResource(B, &theirs, onDone, RES_MIDDLE);
    EXPECT_FALSE(rm().CancleLoad(&mine));
    EXPECT_EQ(rm().FindLoadingRequest(mine.m_Crc)->m_CallBackList.size(), 1u);
    TickUntil([&] { return calls == 1; });
    EXPECT_EQ(theirs.m_ResItem, Item(B));
    EXPECT_EQ(Refs(B), 1) << "one hold for the one remaining callback";
    EXPECT_EQ(mine.m_ResItem, nullptr);
}

TEST_F(ResourceManagerAsyncTest, CancellingALoadingRequestFails) {
    int calls = 0;
    ResouceObj record;
    record.m_Crc = Crc32::GetCrc32(A);
    rm().AsyncLoadResource(A, &record,
                           [&](const std::string&, ResouceObj*, const AsyncParam&, const AsyncParam&, const AsyncParam&) {
                               ++calls;
                           },
                           RES_HIGHT);
    eng().Tick();  // the routine takes the request and starts its load
    ASSERT_NE(rm().FindLoadingRequest(record.m_Crc), nullptr);
    EXPECT_EQ(rm().QueuedCount(RES_HIGHT), 0);
    EXPECT_FALSE(rm().CancleLoad(&record));
    TickUntil([&] { return calls == 1; });
    EXPECT_EQ(Refs(A), 1);
}

TEST_F(ResourceManagerAsyncTest, FailedRequestsCompleteWithNothing) {
    rm().AsyncLoadResource("Assets/Res/unknown.txt", Recorder("unknown"), RES_MIDDLE);
    rm().AsyncLoadResource("Assets/Res/missing.txt", Recorder("missing"), RES_MIDDLE);
    TickUntil([&] { return done.size() == 2; });
    EXPECT_EQ(done, (std::vector<std::string>{"unknown:null:-", "missing:null:-"}));
    EXPECT_TRUE(Logged("ResouceLoad Fail :  Assets/Res/missing.txt"));
    EXPECT_TRUE(rm().assetDic().empty());
    EXPECT_EQ(BundleRefs("texts"), -1) << "the failed load gave its bundle references back";
}

TEST_F(ResourceManagerAsyncTest, ASynchronousLoadMeanwhileLeavesOneBundleReference) {
    rm().AsyncLoadResource(A, Recorder("async"), RES_MIDDLE);
    ASSERT_NE(rm().LoadResource<keel::engine::TextAsset>(A), nullptr);
    TickUntil([&] { return done.size() == 1; });
    EXPECT_EQ(done.front(), "async:" + A + ":-");
    EXPECT_EQ(Refs(A), 2);
    EXPECT_EQ(BundleRefs("texts"), 1);
    rm().ReleaseResouce(A, true);
    rm().ReleaseResouce(A, true);
    EXPECT_FALSE(BundleOpen("texts"));

    // Loaded synchronously while its asynchronous load runs: the second opening is given back.
    rm().AsyncLoadResource(B, Recorder("loading"), RES_MIDDLE);
    eng().Tick();
    ASSERT_EQ(rm().QueuedCount(RES_MIDDLE), 0);
    ASSERT_NE(rm().FindLoadingRequest(Crc32::GetCrc32(B)), nullptr);
    ASSERT_NE(rm().LoadResource<keel::engine::TextAsset>(B), nullptr);
    EXPECT_EQ(BundleRefs("texts"), 2);
    TickUntil([&] { return done.size() == 2; });
    EXPECT_EQ(done.back(), "loading:" + B + ":-");
    EXPECT_EQ(Refs(B), 2);
    EXPECT_EQ(BundleRefs("texts"), 1);
}

TEST_F(ResourceManagerAsyncTest, GuidsCountUpFromZero) {
    EXPECT_EQ(rm().CreatGuid(), 0);
    EXPECT_EQ(rm().CreatGuid(), 1);
    EXPECT_EQ(rm().CreatGuid(), 2);
}

}  // namespace

TEST_F(ResourceManagerAsyncTest, ADiscardedManagerStopsItsLoadingRoutine) {
    rm().AsyncLoadResource(A, Recorder("a"), RES_SLOW);
    const size_t running = eng().scheduler().ActiveCount();
    ResourceManager::DestroyInstance();  // its routine still runs on the live host
    eng().RunFrames(3);
    EXPECT_TRUE(done.empty());
    EXPECT_LT(eng().scheduler().ActiveCount(), running);
}
