#pragma once

#include <QString>

namespace halvane::test {

// Media files made with ffmpeg under a folder of the test (made once per binary).
// Audio: a sine tone of the given length in seconds; video: ffmpeg's test picture with a tone.
QString makeToneFile(const QString &name, double seconds);
QString makeTestVideo(const QString &name, double seconds);

// mpv's null outputs for every player the test makes.
void useNullPlayerOutputs(bool renderVideo = false);

} // namespace halvane::test

#include <functional>

namespace halvane::test {
// Runs the event loop until the condition holds or the time-out passes; true when it held.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 20000);
} // namespace halvane::test
