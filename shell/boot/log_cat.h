#pragma once
// LogCat: the on-screen log console for testers. It collects the text of every engine log
// message (from every thread) and, after a press with exactly four touches on the screen, shows
// them in a scrollable full-width pane with a "clear" button, drawn by the immediate-mode GUI
// over everything else. Nothing in the shell creates one.
//
//   LogCat::Init();   // a new scene object "LogCat" with the console
//
// Main thread, but for logCallBack (any thread, several at once). The scene object owns the
// component; the collected text lives in it.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/engine/log.h"
#include "platform/engine/math.h"
#include "platform/uikit/gui_pass.h"

namespace keel::shell {

class LogCat : public uikit::GuiBehaviour {
public:
    ~LogCat() override;

    // A new scene object named "LogCat" carrying the console; returns the component.
    static LogCat* Init();

    // The log listener: appends condition and "\n" to m_logStr (every level, no stack trace).
    void logCallBack(std::string_view condition, std::string_view stackTrace, engine::LogType type);
    // A copy of m_logStr taken under the lock.
    std::string LogText() const;

    void Start() override;
    void Update() override;
    void OnGUI() override;
    void OnDestroy() override;

    bool m_showLog = false;
    engine::Rect m_scrollViewRect;  // top-left origin, pixels; fixed at start
    uikit::GuiTextStyle m_lblStyle;
    engine::Vec2 m_scrollViewPos;

    static constexpr float CLEAR_BUTTON_HEIGHT = 80;

private:
    // The listener reaches the component through this, so a message logged on another thread
    // while the component is destroyed finds it gone instead of freed.
    struct Link {
        std::mutex mutex;
        LogCat* owner = nullptr;
    };
    void Unsubscribe();

    std::string m_logStr;
    mutable std::mutex m_lock;  // guards m_logStr
    std::shared_ptr<Link> m_link;
    int m_listener = 0;
};

}  // namespace keel::shell
