#pragma once

#include "journey_app.h"

#include <QString>

namespace halvane::test {

// A key pressed as a user presses it: into the widget that has the keyboard focus. The window is
// made active first, as a window manager does when the connection's dialogs have closed (the
// offscreen platform leaves no window active then). False when nothing has the focus.
bool pressKey(JourneyApp &app, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The title the preview's app bar shows (the file's name); empty without a preview.
QString previewTitle(JourneyApp &app);

// A clip of ffmpeg's test picture (320x180, a keyframe a second), made in the folder as "clip.mp4".
QString makeTestClip(const QString &dir, int seconds);

// A 96x64 PNG a check can tell from any other: red on the left half, blue on the right.
QByteArray twoColourPng();
// Whether the widget shows that picture as the image viewer does: centred, fitted and never
// enlarged (beyond its 96 pixels lies the page). Fails the calling test with what it saw.
bool showsTwoColourPicture(QWidget *image);

// How many of the sampled points of the widget's picture are lit (not black): a played frame
// shows the test picture, an unplayed view stays black.
int litPoints(QWidget *widget);

} // namespace halvane::test
