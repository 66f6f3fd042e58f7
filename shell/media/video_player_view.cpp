// VideoPlayerView: finding the player, starting the intro clip, the end check and closing.
#include "shell/media/video_player_view.h"

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"
#include "shell/assets/asset_manager.h"
#include "shell/script/game_object_util.h"

namespace keel::shell {

void VideoPlayerView::Reflect(engine::FieldTable<VideoPlayerView>& t) {
    using namespace engine;
    t.Field("_videoplayer", &VideoPlayerView::_videoplayer, Dump | Script);
    t.Field("isBeginPlay", &VideoPlayerView::isBeginPlay, Dump | Script);
}

void RegisterMediaComponents() {
    video::RegisterVideoComponents();
    engine::ComponentRegistry::Instance().Register<VideoPlayerView>("VideoPlayerView");
}

void VideoPlayerView::Awake() {
    if (engine::GameObject* video = GameObjectUtil::GetChild(gameObject(), VIDEO_CHILD))
        _videoplayer = video->GetComponent<video::MoviePlayer>();
    if (!_videoplayer)
        engine::Log::Warning(std::string("VideoPlayerView: no MoviePlayer on the child \"") +
                             VIDEO_CHILD + "\"");
}

void VideoPlayerView::Start() {
    if (engine::GameObject* video = GameObjectUtil::GetChild(gameObject(), VIDEO_CHILD))
        video->SetActive(true);
    video::MoviePlayer* player = _videoplayer.Get();
    if (!player) return;
    player->source = AssetManager::instance()->streamingAssetsPath() + VIDEO_FILE;
    isBeginPlay = true;
    player->autoStart = true;
    player->loop = false;
    player->speed = 1.0f;
    player->waitFirstFrame = true;
}

void VideoPlayerView::Update() {
    video::MoviePlayer* player = _videoplayer.Get();
    if (!isBeginPlay || !player || player->frameCount() == 0) return;
    if (player->frame() == player->frameCount() - 1) {
        player->Stop();
        closeView();
    }
}

void VideoPlayerView::closeView() {
    isBeginPlay = false;
    if (video::MoviePlayer* player = _videoplayer.Get()) {
        player->target()->Release();
        engine::Engine::Destroy(player);
    }
    _videoplayer.Reset();
    if (engine::GameObject* video = GameObjectUtil::GetChild(gameObject(), VIDEO_CHILD))
        video->SetActive(false);
    engine::Preferences::SetInt(WATCHED_KEY, 1);
    engine::Log::Info("videoPlay end = " +
                      std::to_string(engine::Preferences::GetInt(WATCHED_KEY)));
    engine::Engine::Destroy(gameObject());
}

}  // namespace keel::shell
