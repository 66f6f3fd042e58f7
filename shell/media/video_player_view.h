#pragma once
// VideoPlayerView: the intro video's view. Its child "video" carries the MoviePlayer; the view
// plays "cg_1.mp4" from the package's built-in files once, closes on the last frame and writes
// "videoPlay" = 1 (the scripts decide whether to show it). Registered as "VideoPlayerView".
//   UIManager::instance()->CreateWindow("IntroVideo");  view->closeView();  // ends it early
// Created -> playing (isBeginPlay) -> closed (player destroyed, preference written, own scene
// object destroyed). Main thread only; the player belongs to the "video" child.

#include "platform/engine/component_registry.h"
#include "platform/video/movie_player.h"

namespace keel::shell {

class VideoPlayerView : public engine::ScriptComponent {
public:
    static constexpr const char* VIDEO_CHILD = "video";
    static constexpr const char* VIDEO_FILE = "cg_1.mp4";
    static constexpr const char* WATCHED_KEY = "videoPlay";

    engine::Handle<video::MoviePlayer> _videoplayer;
    bool isBeginPlay = false;

    // Ends the view: the player's texture released and the player destroyed, the "video" child
    // deactivated, "videoPlay" set to 1 (logged as read back), the view's scene object destroyed.
    void closeView();

    void Awake() override;
    void Start() override;
    void Update() override;

    static void Reflect(engine::FieldTable<VideoPlayerView>& t);
};

// Adds VideoPlayerView and the movie player to the component registry; again is harmless.
void RegisterMediaComponents();

}  // namespace keel::shell
