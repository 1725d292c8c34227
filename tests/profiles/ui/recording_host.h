#pragma once

#include "profiles/profile_controller.h"
#include "profiles/ui/connection_screen_host.h"

#include <QFuture>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QTest>

#include <any>

#include <gtest/gtest.h>

namespace halvane::test {

// A host for the connection screens that records what they show and where they navigate, and
// answers confirmations and file pickers as the test says.
struct RecordingHost
{
    QStringList toasts; // plain, error ("error: ") and warning ("warning: ") toasts and bars
    QStringList overlays;
    int hiddenOverlays = 0;
    QList<QPair<QString, std::any>> routes; // "push " or "go " and the location
    QList<QUrl> openedUrls;
    std::optional<bool> confirmAnswer = true;
    QStringList confirmTitles;
    std::optional<QString> pickedFile;
    QList<QPair<QString, std::function<void()>>> toastActions;

    ConnectionScreenHost host(ProfileController *controller = nullptr)
    {
        ConnectionScreenHost h;
        h.showToast = [this](const QString &text, int, const QString &label, std::function<void()> action) {
            toasts << text;
            if (!label.isEmpty())
                toastActions << qMakePair(label, action);
        };
        h.showErrorToast = [this](const QString &text, int) { toasts << QStringLiteral("error: ") + text; };
        h.showWarningToast = [this](const QString &text, int, const QString &, std::function<void()>) {
            toasts << QStringLiteral("warning: ") + text;
        };
        h.showMessageBar = [this](const QString &text, int, const QString &, std::function<void()>) {
            toasts << QStringLiteral("bar: ") + text;
        };
        h.showLoadingOverlay = [this](const QString &text) { overlays << text; };
        h.hideLoadingOverlay = [this] { ++hiddenOverlays; };
        h.pushRoute = [this](const QString &l, const std::any &e) {
            routes << qMakePair(QStringLiteral("push ") + l, e);
        };
        h.goToRoute = [this](const QString &l, const std::any &e) {
            routes << qMakePair(QStringLiteral("go ") + l, e);
        };
        h.openUrl = [this](const QUrl &url) { openedUrls << url; };
        h.confirm = [this](QWidget *, const QString &title, const QString &, const QString &) {
            confirmTitles << title;
            return QtFuture::makeReadyFuture(confirmAnswer);
        };
        h.pickFile = [this](QWidget *) { return QtFuture::makeReadyFuture(pickedFile); };
        h.profiles = controller;
        return h;
    }

    QStringList routeNames() const
    {
        QStringList names;
        for (const auto &route : routes)
            names << route.first;
        return names;
    }
};

// Waits for the future while the event loop runs, then rethrows its failure.
template <typename T> T awaitFuture(QFuture<T> future, int timeoutMs = 60000)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, timeoutMs));
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

} // namespace halvane::test
