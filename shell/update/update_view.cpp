// UpdateView: panel binding, the agreement wait, the version check, the staged batches of the
// first-run copy and the download, and the failure prompt with its retry.
#include "shell/update/update_view.h"

#include <filesystem>
#include <functional>
#include <set>
#include <system_error>
#include <unordered_map>

#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/file_write.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"
#include "platform/engine/time.h"
#include "platform/engine/web_request.h"
#include "platform/engine/worker_pool.h"
#include "shell/assets/asset_manager.h"
#include "shell/base/package_settings.h"
#include "shell/update/file_list.h"
#include "shell/update/update_signature.h"
#include "shell/update/version_text.h"

namespace keel::shell {

namespace fs = std::filesystem;
using engine::Log;

namespace {

// Only the presence of this key counts: OnXieyiOk stores it, and Start and checkXieyi ask HasKey
// without reading the value.
constexpr const char* AGREEMENT_KEY = "xieyi";
constexpr const char* VERSION_PREFIX = "version：v";
constexpr const char* FAILURE_PREFIX = "更新失败：";

// A fetch succeeded: HTTP 200, or a file URL read (reported as 0 or 200).
bool FetchOk(long status, const std::string& url) {
    return status == 200 || (url.starts_with("file:") && status == 0);
}

// A source without a scheme (the package's files folder is a plain path, maybe relative) is read
// as a file URL.
std::string AsUrl(const std::string& source) {
    if (source.find("://") != std::string::npos) return source;
    std::error_code ec;
    return "file://" + fs::absolute(source, ec).string();
}

// A missing node gives an empty handle, and a node without the component gets one added. Users of
// these handles therefore test Get() before each use, and a panel that lacks a widget still runs.
template <class T>
engine::Handle<T> Bind(engine::Transform* root, const char* path) {
    engine::Transform* t = root->Find(path);
    if (!t) return {};
    engine::GameObject* go = t->gameObject();
    T* widget = go->GetComponent<T>();
    return widget ? engine::Handle<T>(widget) : engine::Handle<T>(go->AddComponent<T>());
}

engine::Handle<engine::GameObject> BindObject(engine::Transform* root, const char* path) {
    engine::Transform* t = root->Find(path);
    return t ? engine::Handle<engine::GameObject>(t->gameObject()) : engine::Handle<engine::GameObject>();
}

}  // namespace

// Has to run before StartLoad, because Attempt dereferences m_staging, which is created at the end
// of this method.
void UpdateView::Start() {
    engine::Transform* root = transform();
    panel = BindObject(root, "Panel");
    updateGroup = BindObject(root, "Panel/update");
    downloadPanel = BindObject(root, "Panel/download");
    xieyiPanel = BindObject(root, "Panel/xieyi");
    retryPanel = BindObject(root, "Panel/retry");
    loadBar = Bind<uikit::Image>(root, "Panel/update/progress");
    desc = Bind<uikit::Text>(root, "Panel/update/desc");
    count = Bind<uikit::Text>(root, "Panel/update/count");
    versionText = Bind<uikit::Text>(root, "Panel/version");
    btnOk = Bind<uikit::Button>(root, "Panel/download/btnOk");
    btnCancel = Bind<uikit::Button>(root, "Panel/download/btnCancel");
    btnXieyiOk = Bind<uikit::Button>(root, "Panel/xieyi/btnOk");
    btnXieyiCancel = Bind<uikit::Button>(root, "Panel/xieyi/btnCancel");
    btnPremissionOk = Bind<uikit::Button>(root, "Panel/premissions/btnOk");
    btnRetry = Bind<uikit::Button>(root, "Panel/retry/btnRetry");

    Show(xieyiPanel, !engine::Preferences::HasKey(AGREEMENT_KEY));
    Show(retryPanel, false);
    auto bind = [](const engine::Handle<uikit::Button>& button, std::function<void()> action) {
        if (uikit::Button* b = button.Get()) b->onClick.AddListener(std::move(action));
    };
    // The listeners hold the view by handle: a button may outlive it.
    const engine::Handle<UpdateView> self(this);
    // Captures nothing, so unlike the listeners that call into the view it needs no handle.
    auto quit = [] { engine::Application::Quit(); };
    bind(btnXieyiOk, [self] { if (UpdateView* v = self.Get()) v->OnXieyiOk(); });
    bind(btnXieyiCancel, quit);
    bind(btnPremissionOk, quit);
    bind(btnCancel, quit);
    bind(btnOk, [self] { if (UpdateView* v = self.Get()) v->OnDownloadOk(); });
    bind(btnRetry, [self] { if (UpdateView* v = self.Get()) v->OnRetry(); });

    if (uikit::Image* bar = loadBar.Get()) bar->setFillAmount(0);
    SetText(desc, "版本比对中");
    SetText(count, "");
    SetText(versionText, "");
    // An address set before Start wins; the package setting only fills an empty one.
    if (updateUrl.empty()) updateUrl = PackageSettings::Get().updateUrl;
    m_staging = std::make_unique<UpdateStaging>(engine::Application::WritableFolder());
}

// The key is read before the wait and acted on after it, so the routine takes at least 0.1 seconds
// even when the agreement was accepted in an earlier run.
engine::Routine UpdateView::checkXieyi() {
    for (;;) {
        bool accepted = engine::Preferences::HasKey(AGREEMENT_KEY);
        co_await engine::WaitForSeconds{0.1f};
        if (accepted) co_return;
    }
}

// Repeats Attempt until one try ends without a recorded failure; between tries it waits for the
// retry button. A required new package is not a failure: the loop ends and loadEnded becomes true
// then too, so needReDownload or prompt() must be consulted to tell the two endings apart.
engine::Routine UpdateView::StartLoad() {
    loadEnded = false;
    for (;;) {
        co_await engine::NextFrame{};
        // Fail keeps the first message it is given, so the old one has to go before a new try or
        // that try would count as failed from the start.
        m_failure.clear();
        co_await Attempt();
        if (!Failed()) break;
        Log::Error("Update failed: " + m_failure);
        SetText(desc, FAILURE_PREFIX + m_failure);
        // Reset before the panel appears; a press left over from an earlier round would otherwise
        // end the wait below at once.
        m_retryPressed = false;
        Show(retryPanel, true);
        co_await engine::WaitUntil([this] { return m_retryPressed; });
        Show(retryPanel, false);
    }
    SetText(desc, "资源初始化中...");
    loadEnded = true;
}

// One complete try: finish an interrupted commit, read the server's version, read the local one or
// copy the package's files when there is none, read the package's version, then act on the
// comparison. Errors are not thrown or returned; each step records them through Fail, and the
// caller checks Failed() afterwards.
engine::Routine UpdateView::Attempt() {
    Show(panel, true);
    localVersionStr = "0.0";
    std::string error;
    // Comes before any local file is read, since finishing the moves can replace the local version
    // file and list. A commit that stopped part-way in the previous try is also completed here
    // after the retry button is pressed.
    if (!m_staging->Recover(&error)) {
        Fail(error);
        co_return;
    }
    bool ok = false;
    // Kept in a member because RunBatch later compares it with the version text that the signature
    // covers.
    co_await FetchText(updateUrl + version, version, &m_serverVersion, &ok);
    if (!ok) co_return;
    AssetManager* assets = AssetManager::instance();
    if (assets->LocalFileExistEx(version)) {
        co_await FetchText(assets->localPath() + version, version, &localVersionStr, &ok);
        if (!ok) co_return;
    } else {
        Log::Info(" begin copy file ===========");
        Show(downloadPanel, false);
        Show(updateGroup, true);
        SetText(desc, "资源解析中(此过程不消耗流量)");
        SetText(versionText, VERSION_PREFIX + localVersionStr);
        co_await beginCopyLocalAssets();
        if (Failed()) co_return;
    }
    SetText(versionText, VERSION_PREFIX + localVersionStr);
    std::string streamVersion;
    co_await FetchText(assets->streamingAssetsPath() + version, version, &streamVersion, &ok);
    if (!ok) co_return;

    int state = checkState(m_serverVersion, localVersionStr, streamVersion);
    // checkState's -1 is no UpdateDecision value, so it has to be dealt with before the cast
    // below.
    if (state < 0) {
        Fail("a version text cannot be read as a version");
        co_return;
    }
    Log::Info("StartLoad state: " + std::to_string(state));
    switch (static_cast<UpdateDecision>(state)) {
        case UpdateDecision::UpToDate:
            assets->versionInfo = localVersionStr;
            co_await engine::NextFrame{};
            break;
        case UpdateDecision::NewPackage:
            Show(downloadPanel, true);
            Show(updateGroup, false);
            // Nothing is fetched in this case. The flag makes prompt() report ReDownload while the
            // download panel is visible, and the panel's OK button opens the store page.
            needReDownload = true;
            co_await engine::NextFrame{};
            break;
        case UpdateDecision::Download:
            Log::Info(" begin update ======file ===========");
            Show(downloadPanel, false);
            Show(updateGroup, true);
            SetText(desc, "资源更新中...");
            assets->versionInfo = m_serverVersion;
            SetText(versionText, VERSION_PREFIX + localVersionStr + "->v" + m_serverVersion);
            co_await beginUpdate();
            break;
        case UpdateDecision::CopyPackage:
            Show(downloadPanel, false);
            Show(updateGroup, true);
            SetText(desc, "资源解析中(此过程不消耗流量)");
            SetText(versionText, VERSION_PREFIX + localVersionStr);
            assets->versionInfo = streamVersion;
            co_await beginCopyLocalAssets();
            break;
    }
}

// Returns the UpdateDecision as an int so that -1 can stand for texts that do not parse. One
// unreadable text out of the three is enough for -1, and the log line then shows all three.
int UpdateView::checkState(const std::string& updateVersionStr, const std::string& localVersionStr,
                           const std::string& streamVersionStr) {
    Log::Info("updateVersionStr info: " + updateVersionStr);
    Log::Info("localVersionStr info: " + localVersionStr);
    Log::Info("streamVersionStr info: " + streamVersionStr);
    std::optional<Version> r = ParseVersion(updateVersionStr), l = ParseVersion(localVersionStr),
                           s = ParseVersion(streamVersionStr);
    if (!r || !l || !s) {
        Log::Error("Version texts that cannot be compared: server \"" + updateVersionStr +
                   "\", local \"" + localVersionStr + "\", package \"" + streamVersionStr + "\"");
        return -1;
    }
    return static_cast<int>(CompareVersions(*r, *l, *s));
}

engine::Routine UpdateView::beginUpdate() {
    current = 0;
    total = 0;
    fileDownloadOk = false;
    // Stays empty when there is no local list, which leaves RunBatch an empty list to compare the
    // new one with.
    std::string older;
    AssetManager* assets = AssetManager::instance();
    bool ok = true;
    if (assets->LocalFileExistEx(files)) {
        co_await FetchText(assets->localPath() + files, files, &older, &ok);
        if (!ok) co_return;
    }
    targetVersionStr = m_serverVersion;
    co_await RunBatch(updateUrl, std::move(older), true);
}

engine::Routine UpdateView::beginCopyLocalAssets() {
    current = 0;
    total = 0;
    fileDownloadOk = false;
    SetText(desc, "资源初始化中(此过程不消耗流量)");
    std::string older;
    AssetManager* assets = AssetManager::instance();
    bool ok = true;
    if (assets->LocalFileExistEx(version)) {
        co_await FetchText(assets->localPath() + files, files, &older, &ok);
        if (!ok) co_return;
    }
    // Empty marks a copy out of the package; beginUpdate puts the server's version here instead.
    targetVersionStr.clear();
    co_await RunBatch(assets->streamingAssetsPath(), std::move(older), false);
}

// Brings one set from `sourcePath` into the writable folder: read and check its list, verify the
// signature if a key is configured, work out the changed entries, stage them with one coroutine
// per item, and commit once all have been counted. The result shows only in Failed(). `fromServer`
// adds the check against the version read at the start of the try.
engine::Routine UpdateView::RunBatch(std::string sourcePath, std::string olderList, bool fromServer) {
    std::string newerList;
    bool ok = false;
    co_await FetchText(sourcePath + files, files, &newerList, &ok);
    if (!ok) co_return;
    std::vector<FileListEntry> newer = ParseFileList(newerList);
    for (const FileListEntry& e : newer) {
        // List paths become part of file paths in the staging and the writable folder, so a single
        // refused entry ends the batch before anything of it is staged.
        if (std::optional<std::string> why = RefuseListPath(e.path)) {
            Fail(files + " lists \"" + std::string(e.path) + "\", which is refused: " + *why);
            co_return;
        }
    }

    // With a key, the set's version text and list must carry a valid signature, and the batch's
    // own fetches of the two must give exactly the verified texts.
    m_expectedVersion.clear();
    // Clearing both also drops the texts of an earlier batch; StarDownloadAndWriteFile compares
    // content only while m_expectedList is not empty.
    m_expectedList.clear();
    const std::string& key = PackageSettings::Get().updatePublicKey;
    if (!key.empty()) {
        std::string setVersion, signature;
        co_await FetchText(sourcePath + version, version, &setVersion, &ok);
        if (!ok) co_return;
        co_await FetchText(sourcePath + SIGNATURE_FILE, SIGNATURE_FILE, &signature, &ok);
        if (!ok) co_return;
        if (!VerifyResourceSet(key, setVersion, newerList, signature)) {
            Fail("the signature of " + version + " and " + files + " does not verify");
            co_return;
        }
        // The decision to update was based on m_serverVersion; a different text now means the
        // server's set was replaced in between. A package copy is exempt because its version may
        // rightly differ from the server's.
        if (fromServer && setVersion != m_serverVersion) {
            Fail(version + " changed on the server during the update");
            co_return;
        }
        m_expectedVersion = setVersion;
        m_expectedList = newerList;
    }

    std::vector<FileListEntry> changed = ChangedEntries(newer, ParseFileList(olderList));
    // The two extra items are the version file and the list, so three changed entries give a total
    // of 5.
    total = static_cast<int32_t>(changed.size()) + 2;
    std::unordered_map<std::string_view, size_t> lastCopy;
    // Later indices overwrite earlier ones, so each path ends with its last position. For entries
    // a, b, a the map holds a=2 and b=1: item 0 is still fetched and counted but not staged, which
    // keeps two coroutines from writing the same staged file.
    for (size_t i = 0; i < changed.size(); ++i) lastCopy[changed[i].path] = i;
    m_items.clear();
    std::map<std::string, std::string> wanted;
    for (size_t i = 0; i < changed.size(); ++i) {
        bool staged = lastCopy[changed[i].path] == i;
        m_items.push_back({std::string(changed[i].path), std::string(changed[i].tag), false, staged});
        if (staged) wanted[m_items.back().name] = m_items.back().tag;
    }
    m_items.push_back({version, "", true, true});
    m_items.push_back({files, "", true, true});

    // Coroutines remember the number they started with. One that wakes after this line from an
    // earlier batch sees a different number and leaves before it touches the new m_items or the
    // counters.
    ++m_batch;
    bytesDone = 0;
    batchStartedAt = engine::Time::realtimeSinceStartup();
    // Besides finding reusable files this creates the staging folder. The version file and the
    // list are not in `wanted`, so they are fetched afresh in each batch.
    std::set<std::string> kept = m_staging->KeptFiles(wanted);
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (!m_items[i].control && kept.contains(m_items[i].name)) {
            // Counts towards the total like a fetched file; otherwise `current` could not reach
            // `total` and the wait below would not end. bytesDone is left alone because nothing
            // was transferred.
            OnFileDownloadAndWriteEnd();  // staged by an interrupted run
            continue;
        }
        StartCoroutine(StarDownloadAndWriteFile(m_items[i].name, sourcePath, i));
    }
    while (!fileDownloadOk && !Failed()) co_await engine::NextFrame{};
    if (Failed()) {
        // The requests go into a local map first, so the cancelling loop does not depend on later
        // changes to m_requests.
        auto requests = std::move(m_requests);
        m_requests.clear();
        for (const auto& [item, request] : requests) request->Cancel();
        // No staged write may land after the batch has ended.
        co_await engine::WaitUntil([this] { return m_writesInFlight == 0; });
        co_return;
    }
    m_requests.clear();
    // Files kept from an interrupted run are included, since they too still have to be moved. The
    // control files are left out because Commit moves them itself, after the content.
    std::vector<std::string> paths;
    for (const BatchItem& item : m_items)
        if (!item.control && item.staged) paths.push_back(item.name);
    // The moves and syncs run on a worker so the frame loop keeps ticking; the staging folder
    // is not touched by anything else until the commit ends. (Named, not temporaries inside the
    // co_await: g++ 12 destroys such temporaries twice.)
    std::function<std::string()> commit = [staging = *m_staging, paths = std::move(paths)] {
        std::string error;
        // The captured copy is const inside the lambda and Commit is not a const method, hence one
        // more copy. The lambda holds only paths and never touches the view, which may be
        // destroyed while the worker runs.
        UpdateStaging(staging).Commit(paths, &error);
        return error;
    };
    std::shared_ptr<engine::AsyncResult<std::string>> op = engine::RunOnWorker(std::move(commit));
    Result<std::string> committed = co_await engine::Await(op);
    // Two layers can fail: the Result reports trouble with the worker call itself, while a
    // non-empty text inside it is the error from Commit.
    if (!committed.ok()) Fail(committed.status().message());
    else if (!committed.value().empty()) Fail(committed.value());
}

// Fetches one item, checks it against the signed set where there is one, stages it and counts it.
// After each wait it looks again at the batch number and Failed(), because the batch may have
// ended or been replaced meanwhile; `item` is a valid index only for the batch it was started in.
engine::Routine UpdateView::StarDownloadAndWriteFile(std::string name, std::string sourcePath,
                                                     size_t item) {
    const uint32_t batch = m_batch;
    const std::string url = AsUrl(sourcePath + name);
    engine::WebRequest request;
    request.url = url;
    std::shared_ptr<engine::AsyncResult<engine::WebResponse>> op = engine::SendWebRequest(request);
    // Registered so that RunBatch can cancel the transfers still under way when another item
    // fails.
    m_requests[item] = op;
    Result<engine::WebResponse> response = co_await engine::Await(op);
    if (batch != m_batch || Failed()) co_return;
    m_requests.erase(item);
    op.reset();  // the body lives on only in `response`
    if (!response.ok()) {
        Fail(name + ": " + response.status().message());
        co_return;
    }
    if (!FetchOk(response->status, url)) {
        Fail(name + ": HTTP status " + std::to_string(response->status));
        co_return;
    }
    // A copy, not a reference: the waits below can outlast this m_items, which the next batch
    // clears and refills.
    const BatchItem target = m_items[item];
    std::string bytes = std::move(response->body);
    if (!m_expectedList.empty()) {
        bool matches = false;
        if (target.control) {
            // Control files have no tag in the list, so they are compared byte for byte with the
            // texts whose signature was verified.
            matches = bytes == (name == version ? m_expectedVersion : m_expectedList);
        } else {
            // The digest is taken on a worker: a large file must not stall the frame.
            auto shared = std::make_shared<std::string>(std::move(bytes));
            // The lambda shares ownership of the bytes, so they stay alive for the worker even if
            // this coroutine is gone before hashing ends. They are moved back out only after the
            // digest has arrived.
            std::function<std::string()> digest = [shared] { return Sha256Hex(*shared); };
            std::shared_ptr<engine::AsyncResult<std::string>> hashing =
                engine::RunOnWorker(std::move(digest));
            Result<std::string> tag = co_await engine::Await(hashing);
            if (batch != m_batch || Failed()) co_return;
            matches = tag.ok() && tag.value() == target.tag;
            bytes = std::move(*shared);
        }
        if (!matches) {
            Fail(name + ": the content does not match the signed list");
            co_return;
        }
    }
    const int64_t size = static_cast<int64_t>(bytes.size());
    if (target.staged) {
        fs::path destination =
            target.control ? m_staging->ControlPath(name) : m_staging->ContentPath(name);
        ++m_writesInFlight;
        co_await WriteFileAsync(destination.string(), std::move(bytes));
        // Has to come before the check below: leaving early without the decrement would keep
        // RunBatch waiting for ever for the count to reach zero.
        --m_writesInFlight;
        if (batch != m_batch || Failed()) co_return;
        // Reached only when the write reported no failure. The record is what lets KeptFiles skip
        // this file after an interruption, so it must not exist for a half-written one.
        if (!target.control) m_staging->RecordStaged(name, target.tag);
    }
    bytesDone += size;
    OnFileDownloadAndWriteEnd();
}

// Missing parent folders are created first, because list paths can contain subfolders. Nothing is
// returned: errors go to Fail, so the caller has to check Failed() after awaiting this.
engine::Routine UpdateView::WriteFileAsync(std::string path, std::string luaBuffer) {
    fs::path file(path);
    std::error_code ec;
    if (!file.parent_path().empty() && !fs::is_directory(file.parent_path(), ec)) {
        fs::create_directories(file.parent_path(), ec);
        if (ec) {
            Fail("cannot create the folder " + file.parent_path().string() + ": " + ec.message());
            co_return;
        }
    }
    std::shared_ptr<engine::AsyncResult<Unit>> op = engine::WriteFileAsync(file, std::move(luaBuffer));
    Result<Unit> written = co_await engine::Await(op);
    if (!written.ok()) Fail(file.filename().string() + ": " + written.status().message());
}

void UpdateView::OnFileDownloadAndWriteEnd() {
    current += 1;
    updatePanelInfo();
    // Called once per item, whether fetched or kept. With a total of 5 the fifth call sets the
    // flag that releases the wait in RunBatch.
    if (current >= total) fileDownloadOk = true;
}

void UpdateView::updatePanelInfo() {
    SetText(count, std::to_string(current) + "/" + std::to_string(total));
    // No division by zero during a batch: RunBatch sets `total` to at least 2 before the first
    // item is counted.
    if (uikit::Image* bar = loadBar.Get())
        bar->setFillAmount(static_cast<float>(static_cast<double>(current) / total));
}

// Writes through `out` and `ok`, so both must stay alive until the routine ends; callers pass
// their own locals or members and await it directly. On failure `*ok` is false, `*out` keeps its
// old value and the reason has gone to Fail.
engine::Routine UpdateView::FetchText(std::string url, std::string what, std::string* out, bool* ok) {
    *ok = false;
    url = AsUrl(url);
    engine::WebRequest request;
    request.url = url;
    std::shared_ptr<engine::AsyncResult<engine::WebResponse>> op = engine::SendWebRequest(request);
    Result<engine::WebResponse> response = co_await engine::Await(op);
    op.reset();
    if (!response.ok()) {
        Fail(what + ": " + response.status().message());
        co_return;
    }
    if (!FetchOk(response->status, url)) {
        Fail(what + ": HTTP status " + std::to_string(response->status));
        co_return;
    }
    *out = std::move(response->body);
    *ok = true;
}

void UpdateView::Fail(const std::string& what) {
    // The first message wins, so errors that follow from it, such as those of cancelled requests,
    // do not hide the cause.
    if (m_failure.empty()) m_failure = what;
}

void UpdateView::closeView() { engine::Engine::Destroy(gameObject()); }

// Storing the key is what lets checkXieyi finish; it polls the preference and is not called from
// here.
void UpdateView::OnXieyiOk() {
    Show(xieyiPanel, false);
    engine::Preferences::SetInt(AGREEMENT_KEY, 1);
}

void UpdateView::OnXieyiCancel() { engine::Application::Quit(); }

void UpdateView::OnDownloadOk() {
    const nlohmann::json& config = AssetManager::instance()->configStr;
    auto channel = config.is_object() ? config.find("channel") : config.end();
    // The type test comes before get<std::string>(), which throws on a value that is not a string.
    // A config that is no object, or a missing channel, leads to the general store page.
    bool tap = channel != config.end() && channel->is_string() && channel->get<std::string>() == "tap";
    const PackageSettings& settings = PackageSettings::Get();
    engine::Application::OpenURL(tap ? settings.storePageTap : settings.storePage);
}

// Only raises the flag; StartLoad, waiting on it, hides the panel and starts the next try.
void UpdateView::OnRetry() { m_retryPressed = true; }

// Checked in order of precedence, so an open agreement panel hides a retry prompt behind it.
// activeInHierarchy also counts a panel as hidden when one of its parents is inactive. The
// download panel alone is not enough; needReDownload must be set as well.
UpdateView::Prompt UpdateView::prompt() const {
    auto shown = [](const engine::Handle<engine::GameObject>& go) {
        const engine::GameObject* g = go.Get();
        return g && g->activeInHierarchy();
    };
    if (shown(xieyiPanel)) return Prompt::Agreement;
    if (shown(retryPanel)) return Prompt::Retry;
    if (needReDownload && shown(downloadPanel)) return Prompt::ReDownload;
    return Prompt::None;
}

// An empty handle, from a node that was not found or an object since destroyed, makes this a
// no-op, as it does in SetText.
void UpdateView::Show(const engine::Handle<engine::GameObject>& go, bool shown) {
    if (engine::GameObject* g = go.Get()) g->SetActive(shown);
}

void UpdateView::SetText(const engine::Handle<uikit::Text>& text, const std::string& value) {
    if (uikit::Text* t = text.Get()) t->setText(value);
}

}  // namespace keel::shell
