/*
 * Sends one request without arguments and absorbs only NativeChannelError, so any other exception
 * reaches the caller; the second overload looks up the main window channel first.
 */
#include "core/desktop/native_channel_main_window.h"

#include <QDebug>

namespace halvane {

void moveAppToBackground(NativeChannel &channel)
{
    try {
        channel.invokeMethod(QStringLiteral("moveAppToBackground"));
    } catch (const NativeChannelError &e) {
        qDebug().noquote() << QStringLiteral("moveAppToBackground: ") + QString::fromUtf8(e.what());
    }
}

void moveAppToBackground()
{
    auto channel = nativeChannel(QString::fromLatin1(kMainWindowChannel));
    moveAppToBackground(*channel);
}

} // namespace halvane
