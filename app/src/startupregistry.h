// The one place where the built components are made known to the session
// before the first window: translator groups, login steps and the hooks
// through which lower layers reach higher ones.
#pragma once

namespace desktop_ui {

void registerComponents();

} // namespace desktop_ui
