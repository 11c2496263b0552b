#pragma once
// Keys as the display reports them: each press and release enters Qt where the platform's own
// key events do, at the window that has the keyboard, so that shortcuts, the focus widget, an
// open popup menu and every event filter see it as on a desktop.

#include <Qt>
#include <string>

// One press and release of `key` with `modifiers` held.
void press_key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Types each character of `ascii` in turn.
void type_keys(const std::string& ascii);
