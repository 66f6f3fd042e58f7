#pragma once
// Test fixture for the update flow: an engine on the manual clock, a package folder, a writable
// folder and a server folder under one temporary root, the update panel as the boot scene makes
// it, and a driver that runs StartLoad until it ends or asks for a retry, noting every count
// text the panel shows.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/preferences.h"
#include "shell/assets/asset_manager.h"
#include "shell/base/package_settings.h"
#include "shell/boot/boot_scene.h"
#include "shell/update/update_staging.h"
#include "shell/update/update_view.h"
#include "tests/platform/engine/bundle_fixture.h"
#include "tests/support/update_sets.h"

namespace keel::testing {

using testsupport::SetFiles;

class UpdateFlowTest : public EngineTest {
protected:
    UpdateFlowTest() : EngineTest(0.02) {
        root = std::filesystem::temp_directory_path() /
               ("keel_update_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        package = root / "package";
        data = root / "data";
        server = root / "server";
        engine::Application::SetPackageFolder(package.string());
        engine::Application::SetWritableFolder(data.string());
        engine::Preferences::Close();  // values in memory only
        engine::Preferences::SetInt("xieyi", 1);
    }
    ~UpdateFlowTest() override {
        engine::Preferences::Close();
        std::filesystem::remove_all(root);
    }

    // The update URL is set by the caller, or points at server/ as a file URL.
    std::string ServerUrl() const { return "file://" + server.string() + "/"; }
    void Package(const std::string& version, const SetFiles& files,
                 const shell::SigningKey* key = nullptr, const std::string& url = "") {
        testsupport::WritePackage(package, version, files, url.empty() ? ServerUrl() : url, key);
        shell::PackageSettings::Reload();
    }
    void Server(const std::string& version, const SetFiles& files,
                const shell::SigningKey* key = nullptr) {
        testsupport::WriteSet(server, version, files, key);
    }

    // The panel of the boot scene, started (its Start has run).
    shell::UpdateView* Panel() {
        if (!m_view) {
            engine::GameObject* canvas = engine::GameObject::Create("Canvas");
            m_view = shell::BuildUpdatePanel(canvas)->GetComponent<shell::UpdateView>();
            shell::AssetManager::instance()->configStr = {{"channel", "demo"}};
            eng().Tick();
        }
        return m_view.Get();
    }
    // Runs StartLoad on the panel until it ends or shows the retry prompt.
    void Load() {
        counts.clear();
        Panel()->StartCoroutine(Panel()->StartLoad());
        Step();
    }
    // A press of the button as a click delivers it: only while the button can be pressed.
    static void Press(const engine::Handle<uikit::Button>& button) {
        if (uikit::Button* b = button.Get(); b && b->IsInteractable()) b->onClick.Invoke();
    }
    // Presses retry and runs on.
    void Retry() {
        counts.clear();
        Press(Panel()->btnRetry);
        Step();
    }
    bool WaitingForRetry() { return Panel()->prompt() == shell::UpdateView::Prompt::Retry; }

    std::string Data(const std::string& rel) const { return ReadFile(data / rel); }
    // Every file of the local set with its bytes: the writable folder but its staging folder.
    std::map<std::string, std::string> DataTree() const {
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(data)) {
            std::string rel = e.path().lexically_relative(data).generic_string();
            if (e.is_regular_file() && !rel.starts_with(shell::UpdateStaging::FOLDER))
                files[rel] = ReadFile(e.path());
        }
        return files;
    }
    // What a complete local set of these files holds.
    static std::map<std::string, std::string> SetTree(const std::string& version, const SetFiles& files) {
        std::map<std::string, std::string> tree(files.begin(), files.end());
        tree["version.txt"] = version;
        tree["files.txt"] = testsupport::SetList(files);
        return tree;
    }

    std::filesystem::path root, package, data, server;
    std::vector<std::string> counts;  // each count text shown, in order

private:
    void Step() {
        shell::UpdateView* view = Panel();
        bool retry = WaitingForRetry();
        for (int frame = 0; frame < 20000; ++frame) {
            eng().Tick();
            if (view->count && (counts.empty() || counts.back() != view->count->text()))
                counts.push_back(view->count->text());
            if (view->loadEnded || (WaitingForRetry() && !retry)) return;
            if (!view->isActiveAndEnabled()) break;
            retry = retry && WaitingForRetry();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        std::string log;
        for (auto& [type, text] : logs) log += text + "\n";
        ADD_FAILURE() << "the update flow neither ended nor asked for a retry; log:\n" << log;
    }

    engine::Handle<shell::UpdateView> m_view;
};

}  // namespace keel::testing
