// The hosted account's pages in the assembled application: a 2FA account signs in through the MFA
// screen; the drawer's storage tile shows the account's usage from the hosted API; through
// "Manage accounts" and the account row's "API keys" a key is created (its secret shown once),
// listed and deleted; in "Account settings" 2FA is switched off with the current password. Each
// step is checked against the stand-in's own records through its HTTP API (curl).
#include "journey_app.h"
#include "journey_steps_hosted.h"

#include "account/ui/access_key_secret_dialog.h"
#include "account/ui/access_key_tile.h"
#include "profiles/ui/list/connection_list_tile.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/pages/empty_state_message.h"
#include "shell/ui/window/app_drawer.h"
#include "shell/ui/window/root_window.h"
#include "shell/ui/window/storage_usage_tile.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// A session of the account by password (the stand-in's API does not ask for the second factor),
// to read its records as another client would.
QString readerToken(const AuthStandInPeer &peer, const HostedAccount &account)
{
    return curlJson(QStringLiteral("POST"),
        peer.origin() + QStringLiteral("/auth/v1/token?grant_type=password"),
        { QStringLiteral("apikey: ") + AuthStandInPeer::anonymousKey(),
            QStringLiteral("Authorization: Bearer ") + AuthStandInPeer::anonymousKey() },
        { { QStringLiteral("email"), account.email }, { QStringLiteral("password"), account.password } })
        .value(QStringLiteral("access_token"))
        .toString();
}

QJsonArray storedKeys(const AuthStandInPeer &peer, const QString &token)
{
    return curlJson(QStringLiteral("GET"), peer.apiOrigin() + QStringLiteral("/api/keys"),
        { QStringLiteral("Authorization: Bearer ") + token })
        .value(QStringLiteral("keys"))
        .toArray();
}

QJsonArray factorsOf(const AuthStandInPeer &peer, const QString &token)
{
    return curlJson(QStringLiteral("GET"), peer.origin() + QStringLiteral("/auth/v1/user"),
        { QStringLiteral("apikey: ") + AuthStandInPeer::anonymousKey(),
            QStringLiteral("Authorization: Bearer ") + token })
        .value(QStringLiteral("factors"))
        .toArray();
}

// A click as a user gives it, the scroll area first brought to the control.
bool clickScrolled(JourneyApp &app, const QString &name)
{
    QWidget *widget = app.findWidget(name, &QWidget::staticMetaObject);
    if (!widget)
        return false;
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(up))
            scroll->ensureWidgetVisible(widget);
    }
    QPoint at = widget->rect().center();
    // A check box takes clicks on its box and label only, not the rest of its row.
    if (auto *box = qobject_cast<QCheckBox *>(widget)) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        at = box->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, box).center();
    }
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
    return true;
}

// The menu of the connections list's first row, opened by a click on the row's "more" button.
bool openRowMenu(JourneyApp &app, const QString &list)
{
    auto *view = app.find<QAbstractItemView>(list);
    if (!view || !app.waitFor([&] { return view->model() && view->model()->rowCount() > 0; }))
        return false;
    const QPoint at
        = ConnectionListTile::menuButtonRect(view->visualRect(view->model()->index(0, 0))).center();
    QTest::mouseMove(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    return true;
}

AccessKeySecretDialog *shownSecretDialog()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<AccessKeySecretDialog *>(top); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

QList<AccessKeyTile *> shownTiles(JourneyApp &app)
{
    QList<AccessKeyTile *> shown;
    for (AccessKeyTile *tile : app.window().findChildren<AccessKeyTile *>()) {
        if (tile->isVisible())
            shown << tile;
    }
    return shown;
}

} // namespace

TEST(Journeys, HostedAccountCreatesListsAndDeletesAnApiKeyThenSwitches2faOff)
{
    AuthStandInPeer peer({ .hostedStorage = true });
    useHostedStandIns(peer);
    const HostedAccount account = makeMfaAccount(peer, "account-journey");
    peer.setAccountReply(account.userId,
        { { QStringLiteral("quotaBytes"), 5000000000LL }, { QStringLiteral("usedBytes"), 2000000 },
            { QStringLiteral("quotaExceeded"), false }, { QStringLiteral("revisionCount"), 7 } });
    const QString reader = readerToken(peer, account);
    ASSERT_FALSE(reader.isEmpty());
    ASSERT_EQ(factorsOf(peer, reader).size(), 1);

    JourneyApp app;
    ASSERT_TRUE(signInWithMfaFromFirstScreen(app, account));
    EXPECT_TRUE(hideStorageReadyNotice(app, 30000)) << "no storage-ready notice";

    // The drawer's tile: the account's quota and usage, fetched from the hosted API.
    ASSERT_TRUE(app.waitFor([&] {
        StorageUsageTile *tile = app.window().drawer()->usageTile();
        return tile && tile->headingText() == QLatin1String("5 GB")
            && tile->lineTexts() == QStringList { QStringLiteral("2 MB used, files: 7") };
    })) << (app.window().drawer()->usageTile()
            ? app.window().drawer()->usageTile()->headingText().toStdString()
            : std::string("no tile"));
    EXPECT_FALSE(apiRequests(peer, QStringLiteral("GET"), QStringLiteral("/api/account")).isEmpty());

    // "Manage accounts", the hosted row's menu, "API keys".
    ASSERT_TRUE(app.click(QStringLiteral("Manage accounts")));
    ASSERT_TRUE(app.waitFor([&] { return app.location() == QLatin1String("/profiles"); }))
        << app.location().toStdString();
    ASSERT_TRUE(openRowMenu(app, QStringLiteral("Connections")));
    ASSERT_TRUE(app.chooseMenuItem(QStringLiteral("API keys")))
        << app.rowTexts(QStringLiteral("Connections")).join(u'|').toStdString();
    ASSERT_TRUE(app.waitFor([&] { return app.location() == QLatin1String("/s3keys"); }))
        << app.location().toStdString();
    ASSERT_TRUE(app.waitFor([&] {
        for (EmptyStateMessage *message : app.window().findChildren<EmptyStateMessage *>())
            if (message->isVisible() && message->titleText() == QLatin1String("No API keys"))
                return true;
        return false;
    }));

    // A key for the bucket, named, read & write.
    ASSERT_TRUE(app.click(QStringLiteral("Create new S3 key")));
    ASSERT_TRUE(app.type(QStringLiteral("Key name (optional)"), QStringLiteral("journey")));
    auto *bucket = app.find<QComboBox>(QStringLiteral("Bucket"));
    ASSERT_TRUE(bucket);
    ASSERT_TRUE(app.waitFor([&] { return bucket->count() == 2; }));
    bucket->setFocus();
    QTest::keyClick(bucket, Qt::Key_Down);
    ASSERT_EQ(bucket->currentText(), QStringLiteral("bucket"));
    ASSERT_TRUE(app.click(QStringLiteral("Generate")));
    AccessKeySecretDialog *secret = nullptr;
    ASSERT_TRUE(app.waitFor([&] { return (secret = shownSecretDialog()) != nullptr; }));
    const QJsonArray created = storedKeys(peer, reader);
    ASSERT_EQ(created.size(), 1);
    const QJsonObject key = created.first().toObject();
    const QString keyId = key.value(QStringLiteral("accessKeyId")).toString();
    EXPECT_EQ(key.value(QStringLiteral("keyName")).toString(), QStringLiteral("journey"));
    EXPECT_EQ(key.value(QStringLiteral("bucketName")).toString(), QStringLiteral("bucket"));
    EXPECT_EQ(key.value(QStringLiteral("accessType")).toString(), QStringLiteral("read_write"));
    EXPECT_TRUE(secret->text().startsWith(QStringLiteral("Key ID: ") + keyId + QStringLiteral("\nSecret: ")))
        << secret->text().toStdString();
    EXPECT_TRUE(secret->text().contains(QStringLiteral("\nEndpoint: ") + peer.storageEndpoint()));
    QTest::mouseClick(secret->confirmButton(), Qt::LeftButton);

    // Listed without its secret, then deleted after the question.
    ASSERT_TRUE(app.waitFor([&] { return shownTiles(app).size() == 1; }));
    EXPECT_EQ(shownTiles(app).first()->titleText(), keyId);
    EXPECT_TRUE(shownTiles(app).first()->subtitleText().startsWith(
        QStringLiteral("Key name: journey\nBucket name: bucket\nAccess: Read_write\n")));
    ASSERT_TRUE(app.click(QStringLiteral("Delete key")));
    ConfirmDialog *confirm = nullptr;
    ASSERT_TRUE(app.waitFor([&] { return (confirm = openConfirmDialog()) != nullptr; }));
    QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(app.waitFor([&] { return shownTiles(app).isEmpty(); }));
    EXPECT_TRUE(storedKeys(peer, reader).isEmpty());
    EXPECT_EQ(apiRequests(peer, QStringLiteral("DELETE"), QStringLiteral("/api/keys/") + keyId).size(), 1);

    // Back to the listing, "Account settings", 2FA off with the current password.
    ASSERT_TRUE(app.click(QStringLiteral("Back")));
    ASSERT_TRUE(app.waitFor([&] { return app.location() == QLatin1String("/profiles"); }))
        << app.location().toStdString();
    ASSERT_TRUE(app.click(QStringLiteral("Account settings")));
    ASSERT_TRUE(app.waitFor([&] { return app.location() == QLatin1String("/profile-settings"); }))
        << app.location().toStdString();
    ASSERT_TRUE(app.find<QWidget>(QStringLiteral("Disable 2FA")));
    ASSERT_TRUE(clickScrolled(app, QStringLiteral("Disable 2FA")));
    ASSERT_TRUE(app.type(QStringLiteral("Current password"), account.password));
    ASSERT_TRUE(app.click(QStringLiteral("Disable")));
    EXPECT_TRUE(app.waitFor([&] { return factorsOf(peer, reader).isEmpty(); }));
    EXPECT_TRUE(app.find<QWidget>(QStringLiteral("Enable 2FA")));
}
