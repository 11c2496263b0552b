#pragma once
// Mouse buttons as the display reports them: each press and release enters Qt where the
// platform's own events do, so Qt itself turns a quick second press into a double-click and
// delivers press, release, double-click, release to the widget under the pointer, through every
// event filter, as on a desktop. The events carry their own clock, so a sequence is as quick as
// its timestamps say however long a handler keeps the thread.

#include <QPoint>
#include <QWidget>
#include <vector>

// Presses and releases `button` once at each place in turn (relative to `widget`), each press
// following the last within the double-click time. The first press comes long after any earlier
// one, so it never completes a double-click begun before.
void click_quickly(QWidget* widget, const std::vector<QPoint>& places,
                   Qt::MouseButton button = Qt::LeftButton);

// One press, and the release that ends it, on their own.
void press_at(QWidget* widget, QPoint place, Qt::MouseButton button = Qt::LeftButton);
void release_at(QWidget* widget, QPoint place, Qt::MouseButton button = Qt::LeftButton);

// The pointer moved to `place`, with no button held.
void move_to(QWidget* widget, QPoint place);
