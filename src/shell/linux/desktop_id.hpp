#pragma once

// The one name by which the desktop knows the program: its desktop entry, its icons and its windows'
// class all carry it, whatever the executable's file is called.
namespace tressival::shell::linux_backend {

inline constexpr const char* desktop_id = TRESSIVAL_DESKTOP_ID;

// Starts the toolkit, as gtk_init_check does, with the desktop id as the program's name and class.
// False when no display can be opened.
bool init_toolkit_with_desktop_id();

} // namespace tressival::shell::linux_backend
