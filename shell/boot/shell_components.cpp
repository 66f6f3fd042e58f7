// The shell's layout-visible component types.
#include "shell/boot/shell_components.h"

#include "platform/uikit/uikit_components.h"
#include "shell/resource/offline_data.h"

namespace keel::shell {

// The UI toolkit's components come along: the shell's layouts are made of them.
void RegisterShellComponents() {
    uikit::RegisterUikitComponents();
    RegisterOfflineData();
}

}  // namespace keel::shell
