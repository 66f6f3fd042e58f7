// BaseBehaviour: the rect transform lookup shared by every UI component.
#include "platform/uikit/base_behaviour.h"

namespace keel::uikit {

engine::RectTransform* BaseBehaviour::rectTransform() const {
    return dynamic_cast<engine::RectTransform*>(transform());
}

}  // namespace keel::uikit
