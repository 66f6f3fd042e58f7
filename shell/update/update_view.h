#pragma once
// UpdateView: the component of the update panel "UpdatePanel". It shows the agreement prompt on
// first use and remembers its acceptance (preference "xieyi"), and brings the resource files of the
// writable folder up to date before the scripts start: the first-run copy of the package's files,
// the version check against the update server, the download of changed files, or the prompt to
// install a new package.
//
//   co_await view->checkXieyi();   // ends once the agreement has been accepted
//   co_await view->StartLoad();    // version check, copy or download; retries on request
//
// A batch of files is staged and committed as a whole (UpdateStaging). A failure shows one line on
// the panel and the retry button; StartLoad does not end until an attempt has succeeded. When the
// package settings hold "updatePublicKey", a set's signature and every fetched file's tag are
// checked before anything is staged. Main thread only; the panel's widgets belong to its objects.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/uikit/button.h"
#include "platform/uikit/image.h"
#include "platform/uikit/text.h"
#include "shell/update/update_staging.h"

namespace keel::shell {

class UpdateView : public engine::ScriptComponent {
public:
    // What the panel waits for from the user, if anything.
    enum class Prompt { None, Agreement, Retry, ReDownload };

    void Start() override;

    // Repeats { test the preference "xieyi"; wait 0.1 s of game time } until a test found it;
    // ends after the wait that follows the successful test. Returned unstarted.
    engine::Routine checkXieyi();
    // The version check and what it decides; ends when the writable folder holds a complete,
    // current set, or with needReDownload set. Returned unstarted.
    engine::Routine StartLoad();
    // 0 nothing to do, 1 a new package, 2 download, 3 copy the package's files; -1 (logged) when
    // a version text cannot be parsed.
    int checkState(const std::string& updateVersionStr, const std::string& localVersionStr,
                   const std::string& streamVersionStr);
    // The download of changed files, and the copy of the package's files. Returned unstarted.
    engine::Routine beginUpdate();
    engine::Routine beginCopyLocalAssets();
    // Fetches sourcePath + name and stages it; `item` is its place in the running batch.
    engine::Routine StarDownloadAndWriteFile(std::string name, std::string sourcePath, size_t item);
    // Writes bytes to path without blocking the frame (missing folders are created).
    engine::Routine WriteFileAsync(std::string path, std::string luaBuffer);
    void OnFileDownloadAndWriteEnd();
    void updatePanelInfo();
    // Destroys the whole update panel.
    void closeView();

    // Button actions.
    void OnXieyiOk();
    void OnXieyiCancel();
    void OnDownloadOk();  // opens the store page chosen by the channel
    void OnRetry();

    Prompt prompt() const;
    // The last failure's one-line text (empty when the last attempt has not failed).
    const std::string& failure() const { return m_failure; }

    engine::Handle<uikit::Image> loadBar;
    engine::Handle<uikit::Text> desc;
    engine::Handle<uikit::Text> count;
    engine::Handle<uikit::Text> versionText;
    engine::Handle<uikit::Button> btnOk;
    engine::Handle<uikit::Button> btnCancel;
    engine::Handle<uikit::Button> btnXieyiOk;
    engine::Handle<uikit::Button> btnXieyiCancel;
    engine::Handle<uikit::Button> btnPremissionOk;
    engine::Handle<uikit::Button> btnRetry;
    std::string updateUrl;
    std::string version = "version.txt";
    std::string files = "files.txt";
    int32_t current = 0;
    int32_t total = 0;
    bool needReDownload = false;
    // True once StartLoad has ended (the command line's stop point reads it).
    bool loadEnded = false;
    bool fileDownloadOk = false;
    std::string localVersionStr = "0.0";

    // Progress of the running batch for the terminal: bytes staged, when it began (real time),
    // and the version it goes to (empty for a copy of the package's files).
    int64_t bytesDone = 0;
    double batchStartedAt = 0;
    std::string targetVersionStr;

    // The containers of the layout (empty when the layout lacks them).
    engine::Handle<engine::GameObject> panel, updateGroup, downloadPanel, xieyiPanel, retryPanel;

private:
    struct BatchItem {
        std::string name;  // the list path, or the version file or file list
        std::string tag;   // the list's tag (checked with a key); empty for the two text files
        bool control = false;  // the version file or the file list
        bool staged = true;    // false for a path listed again later: only the last copy stays
    };

    engine::Routine Attempt();
    // The batch over sourcePath (the server's folder when fromServer, else the package's): the
    // newer list is fetched from there; `olderList` is the local list (or empty).
    engine::Routine RunBatch(std::string sourcePath, std::string olderList, bool fromServer);
    // Fetches url as text into *out; false after Fail when the fetch fails.
    engine::Routine FetchText(std::string url, std::string what, std::string* out, bool* ok);
    void Fail(const std::string& what);
    bool Failed() const { return !m_failure.empty(); }
    void Show(const engine::Handle<engine::GameObject>& go, bool shown);
    void SetText(const engine::Handle<uikit::Text>& text, const std::string& value);

    std::unique_ptr<UpdateStaging> m_staging;
    std::vector<BatchItem> m_items;
    // The running batch's fetches by item, until each completes; cancelled on a failure.
    std::map<size_t, std::shared_ptr<engine::AsyncOperation>> m_requests;
    std::string m_expectedVersion, m_expectedList;  // what the batch's two text files must hold
    std::string m_serverVersion;                    // the version text fetched from the server
    std::string m_failure;
    uint32_t m_batch = 0;      // the running batch; late completions of another are ignored
    int m_writesInFlight = 0;  // staged writes of the running batch not yet ended
    bool m_retryPressed = false;
};

}  // namespace keel::shell
