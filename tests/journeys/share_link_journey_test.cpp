// Share links: the owner of a V1-encrypted S3 connection shares one file as a direct link through
// the row's "Share link"; the warning about the bucket's key comes before the link reaches the
// clipboard. The link then opens through the URL scheme in an instance with an empty home, and the
// file downloads there byte-equal to the original.
#include "journey_app.h"
#include "journey_steps.h"

#include "support/aws_cli.h"
#include "support/shared_peer.h"
#include "support/swift_peer.h"
#include "support/test_env.h"

#include "s3/checks/bucket_cors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

const QString kSentinel = QStringLiteral("nothing shared yet");

QWidget *dialogTitled(const QString &title)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (qobject_cast<QDialog *>(top) && top->isVisible() && top->windowTitle() == title)
            return top;
    }
    return nullptr;
}

bool says(QWidget *dialog, const QString &text)
{
    for (QLabel *label : dialog->findChildren<QLabel *>()) {
        if (label->text().contains(text))
            return true;
    }
    return false;
}

// E2E encryption with a password, then back to the V1 cipher, on the account settings page.
bool encryptWithV1Cipher(JourneyApp &app)
{
    if (!app.click(QStringLiteral("Account settings"))) {
        ADD_FAILURE() << "no \"Account settings\" in the drawer";
        return false;
    }
    app.answerButton(QStringLiteral("Start"));
    app.answerText(QStringLiteral("Plaintext password"), QStringLiteral("journey secret"),
        QStringLiteral("Enable E2EE"));
    if (!app.click(QStringLiteral("E2E encryption")) || !app.waitFor([&] { return app.answered(); })) {
        ADD_FAILURE() << "E2E encryption could not be turned on";
        return false;
    }
    auto *v2 = app.find<QAbstractButton>(QStringLiteral("V2 cipher"));
    if (!v2 || !app.waitFor([&] { return v2->isChecked(); })) {
        ADD_FAILURE() << "E2E encryption did not come on with the V2 cipher";
        return false;
    }
    app.answerButton(QStringLiteral("Disable"));
    if (!app.click(QStringLiteral("V2 cipher"))
        || !app.waitFor([&] { return app.answered() && !v2->isChecked(); })) {
        ADD_FAILURE() << "the V1 cipher could not be chosen";
        return false;
    }
    return app.click(QStringLiteral("Back"))
        && app.waitFor([&] { return app.location() == QLatin1String("/"); });
}

} // namespace

TEST(Journeys, AnEncryptedFileSharedAsADirectLinkOpensAndDownloadsInAnotherHome)
{
    SwiftS3Peer &peer = sharedPeer<SwiftS3Peer>();
    const QString bucket = peer.createUniqueBucket(QStringLiteral("sharelink"));
    QByteArray original(150000, '\0');
    for (int i = 0; i < original.size(); ++i)
        original[i] = char((i * 7919) % 251);
    const QString source = makeTempDir(QStringLiteral("own")) + QStringLiteral("/holiday plan.bin");
    writeFile(source, original);

    QString appLink;
    {
        JourneyApp owner;
        ASSERT_TRUE(connectS3FromFirstScreen(owner, peer, bucket));
        ASSERT_TRUE(encryptWithV1Cipher(owner));
        ASSERT_TRUE(owner.dropFiles(QStringLiteral("File browser"), { source }));
        ASSERT_TRUE(
            owner.waitFor([&] { return owner.listingNames().contains(QStringLiteral("holiday plan.bin")); }));
        // The bucket holds the file encrypted: neither its name nor its bytes in the clear.
        const QStringList stored = awsRootNames(peer, bucket);
        ASSERT_EQ(stored.size(), 1) << stored.join(u',').toStdString();
        EXPECT_NE(stored.first(), QStringLiteral("holiday plan.bin"));

        QGuiApplication::clipboard()->setText(kSentinel);
        ASSERT_TRUE(owner.openRowActions(QStringLiteral("holiday plan.bin")));
        ASSERT_TRUE(owner.click(QStringLiteral("Share link")));
        ASSERT_TRUE(owner.waitFor([&] { return owner.location() == QLatin1String("/shareFiles"); }));
        ASSERT_TRUE(owner.click(QStringLiteral("Create")));
        // The link is made; the warning waits for an answer, and the clipboard holds nothing of it.
        ASSERT_TRUE(
            owner.waitFor([] { return dialogTitled(QStringLiteral("Warning: V1 cipher")) != nullptr; }));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), kSentinel);
        EXPECT_TRUE(says(dialogTitled(QStringLiteral("Warning: V1 cipher")),
            QStringLiteral("can decrypt every file of the bucket")));
        // The probe of a bucket without the web app's CORS rule asks for the set-up beside it.
        if (dialogTitled(QStringLiteral("CORS setup required")) != nullptr) {
            owner.answerButton(QStringLiteral("OK"));
            ASSERT_TRUE(owner.waitFor([&] { return owner.answered(); }));
        }
        owner.answerButton(QStringLiteral("Copy"));
        ASSERT_TRUE(owner.waitFor([&] { return owner.answered(); }));
        ASSERT_TRUE(owner.waitFor([] { return QGuiApplication::clipboard()->text() != kSentinel; }));
        const QString link = QGuiApplication::clipboard()->text();
        const QString web = QString::fromLatin1(kWebAppOrigin) + QStringLiteral("/s/");
        ASSERT_TRUE(link.startsWith(web)) << link.left(40).toStdString();
        // V1: the 80 bytes of the bucket's key material after "#".
        EXPECT_EQ(link.section(u'#', 1).size(), 108);
        appLink = QStringLiteral("halvane://s/") + link.mid(web.size());
    }

    // Another machine: an empty home, the link handed over by the desktop's URL scheme.
    JourneyApp::moveToFreshHome();
    JourneyApp recipient({ appLink });
    ASSERT_TRUE(recipient.waitFor([&] { return recipient.location().startsWith(QLatin1String("/s/")); }));
    ASSERT_TRUE(recipient.waitFor([&] {
        return recipient.listingNames() == QStringList { QStringLiteral("holiday plan.bin") };
    })) << recipient.listingNames().join(u',').toStdString();
    const QString downloads = makeTempDir(QStringLiteral("received"));
    ASSERT_TRUE(recipient.openRowActions(QStringLiteral("holiday plan.bin")));
    recipient.answerFileDialog(downloads);
    ASSERT_TRUE(recipient.click(QStringLiteral("Download")));
    ASSERT_TRUE(recipient.waitFor([&] { return recipient.answered(); }));
    const QString received = downloads + QStringLiteral("/holiday plan.bin");
    ASSERT_TRUE(recipient.waitFor([&] { return QFile(received).size() == original.size(); }, 90000));
    EXPECT_EQ(runProcess(QStringLiteral("cmp"), { source, received }).exitCode, 0);
}
