/*
 * Produces short media files by running ffmpeg and chooses the outputs that mpv players start
 * with. The two file makers only build input arguments; one shared helper adds the common options
 * and the target path, runs the process and returns the path. Files live in a single temporary
 * folder and are found again by name, so a name has to stand for the same content throughout a
 * run.
 */
#include "player_media.h"

#include "media/players/mpv_player.h"
#include "support/test_env.h"

#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

namespace halvane::test {

namespace {

QString mediaDir()
{
    // The folder is created on the first call, and later calls get the same one, which is what
    // lets files be reused between tests.
    static const QString dir = makeTempDir(QStringLiteral("player-media"));
    return dir;
}

QString runFfmpeg(const QString &name, const QStringList &args)
{
    const QString path = mediaDir() + QLatin1Char('/') + name;
    // Only the name is compared, not the arguments: asking for an existing name with another
    // length returns the earlier file.
    if (QFileInfo::exists(path))
        return path;
    QStringList all { QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y") };
    all += args;
    all << path;
    const ProcessResult r = runProcess(QStringLiteral("ffmpeg"), all);
    // A failed run is recorded without stopping the test, and the path is returned even though the
    // file may not exist.
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    return path;
}

} // namespace

QString makeToneFile(const QString &name, double seconds)
{
    return runFfmpeg(name,
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:duration=%1").arg(seconds) });
}

QString makeTestVideo(const QString &name, double seconds)
{
    return runFfmpeg(name,
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=size=320x180:rate=25:duration=%1").arg(seconds), QStringLiteral("-f"),
            QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=300:duration=%1").arg(seconds),
            QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
            QStringLiteral("-g"), QStringLiteral("25"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
            QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest") });
}

void useNullPlayerOutputs(bool renderVideo)
{
    MpvPlayer::Outputs outputs;
    outputs.video = renderVideo ? QStringLiteral("libmpv") : QStringLiteral("null");
    outputs.audio = QStringLiteral("null");
    MpvPlayer::setDefaultOutputs(outputs);
}

} // namespace halvane::test

namespace halvane::test {

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

} // namespace halvane::test
