// UpdateView: panel binding, the agreement wait and the agreement buttons.
#include "shell/update/update_view.h"

#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/preferences.h"

namespace keel::shell {

namespace {
constexpr const char* AGREEMENT_KEY = "xieyi";
}

void UpdateView::Start() {
    if (engine::Transform* t = transform()->Find("Panel/xieyi")) xieyiPanel = t->gameObject();
    if (engine::GameObject* panel = xieyiPanel.Get())
        panel->SetActive(!engine::Preferences::HasKey(AGREEMENT_KEY));
}

engine::Routine UpdateView::checkXieyi() {
    for (;;) {
        bool accepted = engine::Preferences::HasKey(AGREEMENT_KEY);
        co_await engine::WaitForSeconds{0.1f};
        if (accepted) co_return;
    }
}

engine::Routine UpdateView::StartLoad() { co_return; }

void UpdateView::closeView() { engine::Engine::Destroy(gameObject()); }

void UpdateView::OnXieyiOk() {
    if (engine::GameObject* panel = xieyiPanel.Get()) panel->SetActive(false);
    engine::Preferences::SetInt(AGREEMENT_KEY, 1);
}

void UpdateView::OnXieyiCancel() { engine::Application::Quit(); }

}  // namespace keel::shell
