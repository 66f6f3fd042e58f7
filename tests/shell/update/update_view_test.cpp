// The update flow on the manual clock against real files: the first-run copy, the download of
// changed files, the counts and texts of the panel, the re-download prompt, failures with retry,
// refused list paths, and signed sets.
#include "shell/update/update_view.h"

#include <gtest/gtest.h>

#include "platform/engine/web_request.h"
#include "shell/update/update_staging.h"
#include "tests/support/fault_server.h"
#include "tests/shell/update/update_flow_fixture.h"

namespace keel::testing {
namespace {

using shell::UpdateView;
using testing::FaultRule;
using testing::FaultServer;

const SetFiles PACKAGE_FILES = {{"data/ui", "ui 1"}, {"Android/lua", "lua 1"}, {"a/b/deep", "deep 1"}};
const SetFiles SERVER_FILES = {{"data/ui", "ui 2"}, {"Android/lua", "lua 1"}, {"a/b/deep", "deep 1"},
                               {"x/y/new", "new 2"}};

TEST_F(UpdateFlowTest, FirstRunCopiesTwiceWhenTheServerIsNotNewer) {
    Package("1.0", PACKAGE_FILES);
    Server("1.0", PACKAGE_FILES);
    Load();
    UpdateView* view = Panel();
    ASSERT_TRUE(view->loadEnded) << view->failure();
    EXPECT_EQ(DataTree(), SetTree("1.0", PACKAGE_FILES));
    // Empty until the first file is written; the first pass counts every file and the two
    // texts, the second (the lists now match) the two texts only. Files written in one frame
    // show their last count.
    ASSERT_GE(counts.size(), 3u);
    EXPECT_EQ(counts.front(), "");
    auto first = std::find(counts.begin(), counts.end(), "5/5");
    ASSERT_NE(first, counts.end());
    EXPECT_EQ(std::vector<std::string>(first + 1, counts.end()).back(), "2/2");
    for (auto it = counts.begin() + 1; it != counts.end(); ++it)
        EXPECT_TRUE(it->ends_with(it <= first ? "/5" : "/2")) << *it;
    EXPECT_EQ(view->versionText->text(), "version：v0.0");
    EXPECT_EQ(view->desc->text(), "资源初始化中...");
    EXPECT_FLOAT_EQ(view->loadBar->fillAmount(), 1.0f);
    EXPECT_TRUE(Logged(" begin copy file ==========="));
    EXPECT_TRUE(Logged("StartLoad state: 3"));
    EXPECT_EQ(shell::AssetManager::instance()->versionInfo, "1.0");
    EXPECT_FALSE(std::filesystem::exists(data / shell::UpdateStaging::FOLDER));
}

TEST_F(UpdateFlowTest, FirstRunWithANewerServerCopiesThenDownloadsTheChanges) {
    Package("1.0", PACKAGE_FILES);
    Server("1.1", SERVER_FILES);
    Load();
    UpdateView* view = Panel();
    ASSERT_TRUE(view->loadEnded) << view->failure();
    EXPECT_EQ(DataTree(), SetTree("1.1", SERVER_FILES));  // two-level folders made on the way
    EXPECT_EQ(counts.back(), "4/4");                       // data/ui, x/y/new and the two texts
    EXPECT_EQ(view->versionText->text(), "version：v0.0->v1.1");
    EXPECT_TRUE(Logged("StartLoad state: 2"));
    EXPECT_TRUE(Logged(" begin update ======file ==========="));
    EXPECT_EQ(shell::AssetManager::instance()->versionInfo, "1.1");
}

TEST_F(UpdateFlowTest, ALaterBatchWithNoChangedFilesCountsTheTwoTexts) {
    Package("1.0", PACKAGE_FILES);
    Server("1.0", PACKAGE_FILES);
    Load();
    Server("1.1", PACKAGE_FILES);  // a new version, the same files
    Load();
    ASSERT_TRUE(Panel()->loadEnded) << Panel()->failure();
    // The previous batch's count stays until this batch's first file is written.
    EXPECT_EQ(counts.front(), "2/2");
    EXPECT_EQ(counts.back(), "2/2");
    EXPECT_EQ(Panel()->total, 2);
    EXPECT_EQ(Data("version.txt"), "1.1");
    EXPECT_EQ(Panel()->versionText->text(), "version：v1.0->v1.1");
}

TEST_F(UpdateFlowTest, ServerMajorAheadShowsTheStorePageByChannel) {
    Package("1.0", PACKAGE_FILES);
    Server("2.0", PACKAGE_FILES);
    Load();
    UpdateView* view = Panel();
    ASSERT_TRUE(view->loadEnded) << view->failure();
    EXPECT_TRUE(view->needReDownload);
    EXPECT_EQ(view->prompt(), UpdateView::Prompt::ReDownload);
    EXPECT_TRUE(view->downloadPanel->activeSelf());
    EXPECT_FALSE(view->updateGroup->activeSelf());
    EXPECT_EQ(view->desc->text(), "资源初始化中...");
    EXPECT_EQ(Data("version.txt"), "1.0");  // the first-run copy still happened

    struct Case {
        const char* channel;
        const char* page;
    };
    for (Case c : {Case{"tap", "https://store.example.invalid/tap"},
                   Case{"Tap", "https://store.example.invalid/other"},
                   Case{"quick", "https://store.example.invalid/other"}}) {
        SCOPED_TRACE(c.channel);
        shell::AssetManager::instance()->configStr = {{"channel", c.channel}};
        Press(view->btnOk);
        EXPECT_EQ(engine::Application::LastOpenedURL(), c.page);
    }
    EXPECT_FALSE(engine::Application::QuitRequested());
    Press(view->btnCancel);
    EXPECT_TRUE(engine::Application::QuitRequested());
}

TEST_F(UpdateFlowTest, FailuresLeaveTheStoredSetAndRetryRunsTheFlowAgain) {
    struct Case {
        const char* name;
        std::function<void()> breakIt, fixIt;
        const char* says;  // part of the failure line
    };
    const std::filesystem::path serverFile = server / "x/y/new";
    const Case cases[] = {
        {"a listed file missing on the server", [&] { std::filesystem::remove(serverFile); },
         [&] { testsupport::PutFile(serverFile, "new 2"); }, "x/y/new"},
        {"a server version text that is not a version",
         [&] { testsupport::PutFile(server / "version.txt", "garbage"); },
         [&] { testsupport::PutFile(server / "version.txt", "1.1"); }, "version"},
        {"no file list on the server", [&] { std::filesystem::remove(server / "files.txt"); },
         [&] { testsupport::PutFile(server / "files.txt", testsupport::SetList(SERVER_FILES)); },
         "files.txt"},
        {"a folder in the way of a file",
         [&] {
             std::filesystem::remove(data / "data/ui");
             std::filesystem::create_directories(data / "data/ui");
         },
         [&] { std::filesystem::remove_all(data / "data/ui"); }, "data/ui"},
    };
    Package("1.0", PACKAGE_FILES);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(data);
        Server("1.0", PACKAGE_FILES);
        Load();
        ASSERT_TRUE(Panel()->loadEnded) << Panel()->failure();
        Server("1.1", SERVER_FILES);
        c.breakIt();
        std::map<std::string, std::string> before = DataTree();
        Load();
        ASSERT_TRUE(WaitingForRetry());
        EXPECT_FALSE(Panel()->loadEnded);
        EXPECT_NE(Panel()->failure().find(c.says), std::string::npos) << Panel()->failure();
        EXPECT_EQ(Panel()->desc->text(), "更新失败：" + Panel()->failure());
        EXPECT_EQ(DataTree(), before);  // nothing was written over the stored set
        EXPECT_EQ(Data("version.txt"), "1.0");

        c.fixIt();
        Retry();
        ASSERT_TRUE(Panel()->loadEnded) << Panel()->failure();
        EXPECT_EQ(DataTree(), SetTree("1.1", SERVER_FILES));
    }
}

TEST_F(UpdateFlowTest, HttpFaultsFailTheBatchAndRetryRecovers) {
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        const char* path;
        FaultRule rule;
        size_t maxBodyBytes = 0;  // 0: the default limit
    };
    const Case cases[] = {
        {"an error status for a content file", "/x/y/new", FaultRule::ErrorStatus(404)},
        {"an error status for the file list", "/files.txt", FaultRule::ErrorStatus(500)},
        {"a truncated body", "/data/ui", FaultRule::Truncated(2)},
        {"a connection reset", "/x/y/new", FaultRule::ConnectionReset()},
        {"a stalled transfer", "/data/ui", FaultRule::Stalled(1, 5000ms)},
        {"a body over the limit", "/files.txt", FaultRule{}, 64},
    };
    const engine::WebRequestSettings defaults = engine::WebRequestSettings::Current();
    Server("1.0", PACKAGE_FILES);
    FaultServer http(server);
    Package("1.0", PACKAGE_FILES, nullptr, http.Url("/"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(data);
        Server("1.0", PACKAGE_FILES);
        Load();
        ASSERT_TRUE(Panel()->loadEnded) << Panel()->failure();
        Server("1.1", SERVER_FILES);
        std::map<std::string, std::string> before = DataTree();
        engine::WebRequestSettings limited = defaults;
        limited.stallSeconds = 0.5;
        if (c.maxBodyBytes) limited.maxBodyBytes = c.maxBodyBytes;
        engine::WebRequestSettings::Set(limited);
        http.Set(c.path, c.rule);

        Load();
        ASSERT_TRUE(WaitingForRetry());
        EXPECT_NE(Panel()->failure().find(std::string(c.path).substr(1)), std::string::npos)
            << Panel()->failure();
        EXPECT_EQ(DataTree(), before);

        http.Clear(c.path);
        engine::WebRequestSettings::Set(defaults);
        Retry();
        ASSERT_TRUE(Panel()->loadEnded) << Panel()->failure();
        EXPECT_EQ(DataTree(), SetTree("1.1", SERVER_FILES));
    }
}

TEST_F(UpdateFlowTest, ARefusedListPathStopsTheBatchBeforeAnyFetch) {
    Package("1.0", PACKAGE_FILES);
    Server("1.0", PACKAGE_FILES);
    Load();
    SetFiles hostile = SERVER_FILES;
    hostile.push_back({"../escape", "outside"});
    testsupport::WriteSet(server, "1.1", SERVER_FILES);
    testsupport::PutFile(server / "files.txt", testsupport::SetList(hostile));
    std::map<std::string, std::string> before = DataTree();
    Load();
    ASSERT_TRUE(WaitingForRetry());
    EXPECT_NE(Panel()->failure().find("\"../escape\""), std::string::npos) << Panel()->failure();
    EXPECT_EQ(DataTree(), before);
    EXPECT_FALSE(std::filesystem::exists(root / "escape"));
    EXPECT_FALSE(std::filesystem::exists(data / shell::UpdateStaging::FOLDER / "content"));
}

TEST_F(UpdateFlowTest, WithAKeyOnlyVerifiedSetsAreApplied) {
    shell::SigningKey key = shell::NewSigningKey();
    Package("1.0", PACKAGE_FILES, &key);
    Server("1.0", PACKAGE_FILES, &key);
    Load();
    ASSERT_TRUE(Panel()->loadEnded) << Panel()->failure();
    const std::map<std::string, std::string> stored = DataTree();

    struct Case {
        const char* name;
        std::function<void()> tamper;
        const char* says;
    };
    const Case cases[] = {
        {"a file list changed after signing",
         [&] { testsupport::PutFile(server / "files.txt", testsupport::SetList(SERVER_FILES) + "extra|1\n"); },
         "signature"},
        {"a file changed after signing", [&] { testsupport::PutFile(server / "x/y/new", "evil"); },
         "x/y/new"},
        {"a version text of another set", [&] { testsupport::PutFile(server / "version.txt", "1.2"); },
         "signature"},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Server("1.1", SERVER_FILES, &key);
        c.tamper();
        if (first) Load();
        else Retry();  // the flow waits at its retry prompt
        first = false;
        ASSERT_TRUE(WaitingForRetry());
        EXPECT_NE(Panel()->failure().find(c.says), std::string::npos) << Panel()->failure();
        std::map<std::string, std::string> now = DataTree();
        EXPECT_EQ(now, stored);
    }

    Server("1.1", SERVER_FILES, &key);
    Retry();
    ASSERT_TRUE(Panel()->loadEnded) << Panel()->failure();
    EXPECT_EQ(DataTree(), SetTree("1.1", SERVER_FILES));

    // A hostile server replays the older signed set: a lower version is never applied.
    Server("1.0", PACKAGE_FILES, &key);
    Load();
    ASSERT_TRUE(Panel()->loadEnded) << Panel()->failure();
    EXPECT_TRUE(Logged("StartLoad state: 0"));
    EXPECT_EQ(DataTree(), SetTree("1.1", SERVER_FILES));
}

}  // namespace
}  // namespace keel::testing
