// A fresh home through the shell's own router, toasts and overlay: the accounts page, the
// provider chooser, the S3 connect form against Swift's S3 layer, and the root of the new
// connection.
#include "core/settings/in_memory_secure_backend.h"
#include "profiles/profile_controller.h"
#include "profiles/profile_store.h"
#include "profiles/ui/connection_screen_host.h"
#include "profiles/ui/form_text_field.h"
#include "profiles/ui/list/connections_page.h"
#include "profiles/ui/rclone/provider_chooser_dialog.h"
#include "profiles/ui/s3/s3_connect_form.h"
#include "shell/ui/routing/app_router.h"
#include "shell/ui/routing/app_services.h"
#include "shell/ui/routing/shell_routes.h"
#include "shell/ui/window/root_window.h"
#include "support/shared_peer.h"
#include "support/swift_peer.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace halvane {
// Declared by hand, so the parameter types must stay the same as in the definition or the test
// will not link.
void registerConnectionRoutes(RouteTable &table, const AppServices &services);
}

using namespace halvane;
using namespace halvane::test;

namespace {

// Returns null when there is no router, nothing is shown or the page is of another class, so one
// null check covers all three.
template <typename Page> Page *currentPage()
{
    const RouteRecord *shown = AppRouter::instance() ? AppRouter::instance()->current() : nullptr;
    return shown ? qobject_cast<Page *>(shown->page.data()) : nullptr;
}

} // namespace

TEST(ConnectionAppFlow, AFreshHomeReachesTheRootOfANewS3Connection)
{
    // Installed before the controller exists, so that the flow starts without profiles and keeps
    // away from the real keyring.
    setSecureBackend(std::make_shared<InMemorySecureBackend>());
    SwiftS3Peer &peer = sharedPeer<SwiftS3Peer>();
    // The peer is shared between tests, so the bucket gets a name of its own.
    const QString bucket = peer.createUniqueBucket(QStringLiteral("fresh"));
    // Start-up's controller, then the window with the app's routes.
    ProfileController app;
    RootWindow root;
    registerShellRoutes(root.routes(), AppServices {});
    registerConnectionRoutes(root.routes(), AppServices {});
    // The host is a single instance for the process, so this setting lasts beyond the test.
    ConnectionScreenHost::instance().loadOnOpen = false;
    root.show();
    AppRouter &router = *AppRouter::instance();

    // Without a profile the accounts page still opens, empty.
    router.go(QStringLiteral("/profiles"));
    auto *page = currentPage<ConnectionsPage>();
    ASSERT_NE(page, nullptr) << router.currentLocation().toStdString();
    EXPECT_TRUE(page->showsEmptyState());

    // The spy has to be connected before the dialog opens, or the signal would be missed.
    QSignalSpy opened(page, &ConnectionsPage::dialogOpened);
    page->openAddConnectionDialog();
    ASSERT_EQ(opened.size(), 1);
    // The dialog is taken from the signal's first argument; the cast also checks that it is the
    // provider chooser.
    auto *chooser = qobject_cast<ProviderChooserDialog *>(opened.at(0).at(0).value<QDialog *>());
    ASSERT_NE(chooser, nullptr);
    chooser->activateRow(1); // "S3 compatible"

    // Nothing waits in between, so the route must already have changed when activateRow returns.
    auto *form = currentPage<S3ConnectForm>();
    ASSERT_NE(form, nullptr) << router.currentLocation().toStdString();
    EXPECT_EQ(router.currentLocation(), QStringLiteral("/logins3"));
    form->keyIdField()->setText(peer.accessKey());
    form->secretField()->setText(peer.secretKey());
    form->endpointField()->setText(peer.endpoint());
    form->bucketField()->setText(bucket);
    form->termsCheckbox()->setChecked(true);
    form->connectButton()->click();

    // Connecting finishes later, so the wait keeps the event loop running for up to 30 seconds
    // until the root route appears.
    ASSERT_TRUE(QTest::qWaitFor([&] { return router.currentLocation() == u"/"; }, 30000))
        << router.currentLocation().toStdString();
    ASSERT_TRUE(ProfileState::instance().current().has_value());
    EXPECT_EQ(ProfileState::instance().current()->bucketName, bucket);
    // A new store reads the list from the secure backend, which proves that the connection was
    // saved and is not only held in ProfileState.
    const QList<StorageProfile> stored = ProfileStore().listStoredProfiles();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().bucketName, bucket);
}
