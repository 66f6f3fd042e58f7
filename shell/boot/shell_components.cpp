// The shell's layout-visible component types.
#include "shell/boot/shell_components.h"

#include "shell/resource/offline_data.h"

namespace keel::shell {

void RegisterShellComponents() { RegisterOfflineData(); }

}  // namespace keel::shell
