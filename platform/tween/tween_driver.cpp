// The tween driver: advances the active tweens once a frame after LateUpdate.
#include "platform/tween/tween_driver.h"

#include <algorithm>
#include <iterator>

#include "platform/engine/time.h"

namespace keel::tween {
namespace {
TweenDriver* g_current = nullptr;
uint32_t g_looseSeeds = 0;  // seeds handed out while no driver runs
const engine::SubsystemRegistration<TweenDriver> TWEENS_REGISTERED;
}  // namespace

TweenDriver::TweenDriver()
    : Subsystem("Tweens", engine::SubsystemOrder::TWEENS, AFTER_LATE_UPDATE) {}

TweenDriver::~TweenDriver() {
    if (g_current == this) g_current = nullptr;
}

TweenDriver* TweenDriver::current() { return g_current; }

uint32_t TweenDriver::NextSeed() {
    uint32_t& counter = g_current ? g_current->m_seeds : g_looseSeeds;
    return 0x2545F491u * ++counter;
}

void TweenDriver::Start() {
    g_current = this;
    m_seeds = 0;
}

void TweenDriver::Stop() {
    // Kill what is left; the tweens' kill callbacks may still reach the driver.
    std::vector<TweenRef> left;
    left.swap(m_tweens);
    left.insert(left.end(), m_added.begin(), m_added.end());
    m_added.clear();
    for (const TweenRef& t : left) t->Kill(false);
    m_tweens.clear();
    m_added.clear();
}

void TweenDriver::AfterLateUpdate() {
    Step(engine::Time::deltaTime(), engine::Time::unscaledDeltaTime());
}

void TweenDriver::Add(TweenRef tween) {
    if (!tween || !tween->IsActive() || tween->IsInSequence()) return;
    (m_stepping ? m_added : m_tweens).push_back(std::move(tween));
}

void TweenDriver::Remove(const Tween* tween) {
    if (m_stepping) return;  // the step's end drops it
    auto gone = [tween](const TweenRef& t) { return t.get() == tween; };
    std::erase_if(m_tweens, gone);
    std::erase_if(m_added, gone);
}

namespace {
bool TopLevel(const TweenRef& t) { return t->IsActive() && !t->IsInSequence(); }
}  // namespace

std::vector<TweenRef> TweenDriver::Active() const {
    std::vector<TweenRef> all;
    std::copy_if(m_tweens.begin(), m_tweens.end(), std::back_inserter(all), TopLevel);
    std::copy_if(m_added.begin(), m_added.end(), std::back_inserter(all), TopLevel);
    return all;
}

int TweenDriver::ActiveCount() const {
    return static_cast<int>(std::count_if(m_tweens.begin(), m_tweens.end(), TopLevel) +
                            std::count_if(m_added.begin(), m_added.end(), TopLevel));
}

void TweenDriver::Step(float scaledDelta, float unscaledDelta) {
    // The list is tidied at the end even when a callback throws out of the step.
    struct Stepping {
        TweenDriver* driver;
        ~Stepping() {
            driver->m_stepping = false;
            driver->Compact();
        }
    } stepping{this};
    m_stepping = true;
    // By index: tweens made during the step wait in m_added, so the list does not move.
    for (size_t i = 0; i < m_tweens.size(); ++i) {
        Tween* t = m_tweens[i].get();
        t->AdvanceHeld(t->unscaledTime() ? unscaledDelta : scaledDelta);
    }
}

void TweenDriver::Compact() {
    std::erase_if(m_tweens, [](const TweenRef& t) { return !TopLevel(t); });
    for (TweenRef& t : m_added) {
        if (TopLevel(t)) m_tweens.push_back(std::move(t));
    }
    m_added.clear();
}

}  // namespace keel::tween
