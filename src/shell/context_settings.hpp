#pragma once

#include "context/application_context.hpp"
#include "shell/shell_settings.hpp"

namespace tressival::shell {

// Takes over the context (moved in) and describes it in the shell's terms: the windows with their
// start addresses resolved, the icon, the access decision under the shell's lock on the authority, the
// own origin's answers from the asset source, and the page scripts.
ShellSettings settings_from_context(ApplicationContext context);

// A window definition in the shell's terms.
WindowSpec window_spec(const WindowDefinition& definition);

} // namespace tressival::shell
