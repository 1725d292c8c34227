// The storage-ready notice: once per hosted user, never for other profiles; "Hide" stores the
// moment, "External account" opens the accounts page and asks again next time. The box is the
// real file-backed one.
#include "account/storage_ready_notice.h"
#include "account/ui/storage_ready_dialog.h"
#include "profiles/endpoint_parser.h"
#include "profiles/profile_state.h"
#include "shell/ui/routing/app_router.h"
#include "shell/ui/routing/app_services.h"
#include "shell/ui/routing/route_table.h"
#include "shell/ui/routing/shell_routes.h"
#include "shell/ui/window/root_window.h"
#include "support/fake_clock.h"
#include "support/test_env.h"

#include <QDateTime>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Checks when the storage-ready notice is due and how the two buttons of its dialog affect that.
// The first test asks StorageReadyNotice directly, using a fake clock and a box in a temporary
// folder that it opens again to show the answer was kept. The second shows the dialog over a
// RootWindow and clicks its buttons, with the current profile coming from the shared ProfileState
// instance.
StorageProfile hostedProfile(const QString &userId)
{
    StorageProfile profile = parseEndpointIntoProfile(StorageProfile(QStringLiteral("bucket"),
        QStringLiteral("quarn-s"), QStringLiteral("r"), QStringLiteral("https://s3.example.com")));
    profile.managedUserId = userId;
    return profile;
}

// Polls for up to 5 seconds, as the dialog may appear after the call that asks for it. The
// predicate stores each lookup in dialog, so a timeout returns null and callers have to check.
StorageReadyDialog *openDialog(QWidget &window)
{
    StorageReadyDialog *dialog = nullptr;
    QTest::qWaitFor([&] { return (dialog = window.findChild<StorageReadyDialog *>()) != nullptr; }, 5000);
    return dialog;
}

TEST(StorageReadyNoticeTest, OncePerHostedUserAndNeverForOtherProfiles)
{
    const QString folder = makeTempDir(QStringLiteral("notice"));
    FakeClock clock(QDateTime(QDate(2026, 12, 31), QTime(15, 0)).toMSecsSinceEpoch());
    StorageReadyNotice notice(FileTestAccountInfoBox::open(folder), clock);

    const StorageProfile s3 = parseEndpointIntoProfile(StorageProfile(QStringLiteral("b"),
        QStringLiteral("AK"), QStringLiteral("SK"), QStringLiteral("https://s3.example.com")));
    // With no profile at all there is no user to ask, so nothing is due.
    EXPECT_FALSE(notice.dueFor(std::nullopt));
    EXPECT_FALSE(notice.dueFor(s3));
    EXPECT_EQ(notice.dueFor(hostedProfile(QStringLiteral("u1"))), QStringLiteral("u1"));

    notice.hide(QStringLiteral("u1"));
    EXPECT_FALSE(notice.dueFor(hostedProfile(QStringLiteral("u1"))));
    // A second user on the same installation gets it too; the answer survives a new start.
    EXPECT_EQ(notice.dueFor(hostedProfile(QStringLiteral("u2"))), QStringLiteral("u2"));
    StorageReadyNotice again(FileTestAccountInfoBox::open(folder), clock);
    EXPECT_FALSE(again.dueFor(hostedProfile(QStringLiteral("u1"))));
    // The key ends in the user id, here "u1", which keeps one user's answer from silencing the
    // notice for "u2".
    const auto stored = FileTestAccountInfoBox::open(folder)->read(
        QStringLiteral("lastAcknowledgedTestAccountDatetimeKey_2u1"));
    ASSERT_TRUE(stored);
    // QDateTime equality compares moments, so the fake clock's value matches whichever zone the
    // stored text is written in.
    EXPECT_EQ(
        QDateTime::fromString(*stored, Qt::ISODateWithMs), QDateTime::fromMSecsSinceEpoch(clock.nowMs()));
}

TEST(StorageReadyNoticeTest, DialogAnswersHideOrOpenTheAccountsPage)
{
    RootWindow root;
    registerShellRoutes(root.routes(), AppServices {});
    root.show();
    StorageReadyNotice notice(FileTestAccountInfoBox::open(makeTempDir(QStringLiteral("dialog"))));
    ProfileState::instance().setCurrent(hostedProfile(QStringLiteral("u3")));
    root.router()->go(QStringLiteral("/about"));

    // With an S3 profile nothing shows.
    ProfileState::instance().setCurrent(parseEndpointIntoProfile(StorageProfile(QStringLiteral("b"),
        QStringLiteral("AK"), QStringLiteral("SK"), QStringLiteral("https://s3.example.com"))));
    showProvidedStorageNotice(&root, notice);
    // Gives a queued dialog the chance to appear; without it the null check could pass merely
    // because it ran too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(root.findChild<StorageReadyDialog *>(), nullptr);

    ProfileState::instance().setCurrent(hostedProfile(QStringLiteral("u3")));
    showProvidedStorageNotice(&root, notice);
    StorageReadyDialog *dialog = openDialog(root);
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->externalAccountButton(), Qt::LeftButton);
    EXPECT_EQ(root.router()->currentLocation(), QStringLiteral("/profiles"));
    // Going to the accounts page stores no answer, so the same user is still due.
    EXPECT_EQ(notice.dueFor(ProfileState::instance().current()), QStringLiteral("u3"));
    // The first dialog has to be gone before the next one is looked up, or openDialog could return
    // the old one.
    QTest::qWaitFor([&] { return root.findChild<StorageReadyDialog *>() == nullptr; }, 5000);

    showProvidedStorageNotice(&root, notice);
    dialog = openDialog(root);
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->hideButton(), Qt::LeftButton);
    EXPECT_FALSE(notice.dueFor(ProfileState::instance().current()));
    // The instance is shared by the whole process, so the hosted profile must not be left for
    // later tests.
    ProfileState::instance().setCurrent(std::nullopt);
}

} // namespace
