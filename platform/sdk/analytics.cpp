// The analytics SDK in use.
#include "platform/sdk/analytics.h"

#include "platform/sdk/current_sdk.h"
#include "platform/sdk/desktop_analytics.h"

namespace keel::sdk {

// Both accessors share one CurrentSdk holder, so an object handed to SetCurrent is what later
// Current calls return.
Analytics& Analytics::Current() { return CurrentSdk<Analytics, DesktopAnalytics>::Get(); }

void Analytics::SetCurrent(std::unique_ptr<Analytics> sdk) { CurrentSdk<Analytics, DesktopAnalytics>::Set(std::move(sdk)); }

}  // namespace keel::sdk
