// "/s3keys" against the API stand-in: the empty state, creation with the 32-character name
// limit, the bucket and access choices and the one-time secret, deletion only after asking,
// and the error view of a refused listing.
#include "account/ui/access_key_secret_dialog.h"
#include "account/ui/access_key_tile.h"
#include "account/ui/api_keys_page.h"
#include "account/ui/create_access_key_dialog.h"
#include "hosted_api_fixture.h"
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/pages/empty_state_message.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

class ApiKeysPageTest : public HostedApiFixture
{
protected:
    std::unique_ptr<ApiKeysPage> makePage()
    {
        ApiKeysPage::Options options;
        options.storageEndpoint = QStringLiteral("https://s3.example.test");
        // A fixed list stands in for the storage service. With the dialog's own "All buckets"
        // entry in front, "photos" ends up at index 2.
        options.listBuckets = [](const StorageProfile &) {
            return QStringList { QStringLiteral("bucket"), QStringLiteral("photos") };
        };
        options.clock = &clock;
        auto page = std::make_unique<ApiKeysPage>(*api, options);
        // A load that fails at once may end inside the constructor.
        QSignalSpy loaded(page.get(), &ApiKeysPage::loaded);
        // The state is asked before the signal: if the load ended before the spy existed, waiting
        // would last the full 20 s and then fail. A load that ended in an error counts as finished
        // too.
        EXPECT_TRUE(page->keys() || page->error() || loaded.wait(20000));
        return page;
    }
    static QString emptyTitle(ApiKeysPage &page)
    {
        auto *empty = page.findChild<EmptyStateMessage *>();
        // isVisibleTo() asks whether the message would show if the page did, so a page that is not
        // on screen works as well. A missing or hidden message gives an empty string.
        return empty && empty->isVisibleTo(&page) ? empty->titleText() : QString();
    }
    // Opens the creation dialog, fills it and generates; gives the request body sent.
    CreateAccessKeyDialog *openDialog(ApiKeysPage &page)
    {
        // The dialog is asked for only after the opening future has ended.
        waitFor(page.openCreateDialog());
        return page.createDialog();
    }
};

TEST_F(ApiKeysPageTest, CreatesKeysWithTheNameLimitAndShowsTheSecretOnce)
{
    signInHosted("keys-page");
    AllLogCapture logs;
    auto page = makePage();
    page->show();
    EXPECT_EQ(emptyTitle(*page), QStringLiteral("No API keys"));
    EXPECT_EQ(page->createButton()->toolTip(), QStringLiteral("Create new S3 key"));

    CreateAccessKeyDialog *dialog = openDialog(*page);
    ASSERT_TRUE(dialog);
    // The two names from listBuckets plus the leading "All buckets" entry make three.
    ASSERT_EQ(dialog->bucketBox()->count(), 3);
    EXPECT_EQ(dialog->bucketBox()->itemText(0), QStringLiteral("All buckets"));
    EXPECT_TRUE(dialog->accessButton(AccessType::read_write)->isChecked());

    // 33 characters are refused before any request; 32 pass.
    const qsizetype mark = apiMark();
    dialog->keyNameEdit()->setText(QString(33, u'n'));
    dialog->generateButton()->click();
    EXPECT_EQ(dialog->keyNameError(), QStringLiteral("Value too long"));
    EXPECT_EQ(apiRequestsSince(mark).size(), 0);
    dialog->keyNameEdit()->setText(QString(32, u'n'));
    dialog->bucketBox()->setCurrentIndex(2);
    dialog->accessButton(AccessType::read)->click();
    // The spy must exist before the click, because the creation can end inside it and the signal
    // would be missed.
    QSignalSpy created(page.get(), &ApiKeysPage::keyCreated);
    dialog->generateButton()->click();
    // A chain whose steps all finished before they were joined ends inside the click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return created.count() == 1; }, 20000)) << logs.allText().toStdString();
    // The mark still dates from before the refused click, so the first request after it is the
    // creation; the listing that reloads the page comes later.
    const QJsonObject post = apiRequestsSince(mark).first();
    // The body is compared as text, so the order of the keys and the absence of further ones are
    // checked as well.
    EXPECT_EQ(post.value(QStringLiteral("body")).toString(),
        QStringLiteral(R"({"accessType":"read","bucketName":"photos","keyName":")") + QString(32, u'n')
            + QStringLiteral("\"}"));
    EXPECT_TRUE(!page->createDialog() || !page->createDialog()->isVisible());

    AccessKeySecretDialog *secret = page->secretDialog();
    ASSERT_TRUE(secret);
    const QStringList lines = secret->text().split(u'\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Key ID: HK")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Secret: ")));
    // "Secret: " is 8 characters long, so mid(8) leaves the bare value. It is kept to prove
    // further down that neither the tiles nor the log repeat it.
    const QString secretValue = lines[1].mid(8);
    EXPECT_FALSE(secretValue.isEmpty());
    EXPECT_EQ(lines[2], QStringLiteral("Endpoint: https://s3.example.test"));
    EXPECT_EQ(lines[3], QStringLiteral("Bucket name: photos"));
    EXPECT_TRUE(
        secret->text().endsWith(QStringLiteral("If you lose them you will need to generate new ones.")));
    // Escape does not close it; its button does.
    secret->reject();
    secret->close();
    EXPECT_TRUE(secret->isVisible());
    secret->confirmButton()->click();

    // All buckets and an empty name: no bucket key, the empty name sent, no "Key name" line.
    // (The reload after a creation starts before keyCreated.)
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->tiles().size() == 1; }, 20000));
    // The first key's tile is already there, so its reload has ended and cannot slip in behind the
    // second mark.
    dialog = openDialog(*page);
    const qsizetype second = apiMark();
    dialog->generateButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return created.count() == 2; }, 20000)) << logs.allText().toStdString();
    // The untouched dialog stands at index 0 and at read and write access, which leaves bucketName
    // out of the body altogether.
    EXPECT_EQ(apiRequestsSince(second).first().value(QStringLiteral("body")).toString(),
        QStringLiteral(R"({"accessType":"read_write","keyName":""})"));
    EXPECT_FALSE(page->secretDialog()->text().contains(QStringLiteral("Bucket name")));
    page->secretDialog()->confirmButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->tiles().size() == 2; }, 20000));

    const QList<AccessKeyTile *> tiles = page->tiles();
    ASSERT_EQ(tiles.size(), 2);
    EXPECT_EQ(tiles[0]->subtitleText(),
        QStringLiteral("Key name: ") + QString(32, u'n')
            + QStringLiteral("\nBucket name: photos\nAccess: Read\nCreated: just now"));
    // A key without a name or bucket loses those lines instead of showing them blank, so two lines
    // remain of the four above.
    EXPECT_EQ(tiles[1]->subtitleText(), QStringLiteral("Access: Read_write\nCreated: just now"));
    for (AccessKeyTile *tile : tiles)
        EXPECT_FALSE(tile->subtitleText().contains(secretValue) || tile->titleText().contains(secretValue));
    // The capture began before the page was built, so it covers the creation, the secret dialog
    // and both reloads.
    EXPECT_FALSE(logs.allText().contains(secretValue));
    waitFor(client->signOut());
}

TEST_F(ApiKeysPageTest, DeletesOnlyAfterAskingAndShowsTheEmptyStateAfterTheLast)
{
    signInHosted("keys-delete");
    // The key is made through the API and not the page, so the page's first listing already has
    // one tile to delete.
    waitFor(api->createHostedAccessKey(
        hostedProfile().supabaseAccessToken, AccessType::write, std::nullopt, std::nullopt));
    auto page = makePage();
    page->show();
    ASSERT_EQ(page->tiles().size(), 1);
    // Kept for the path check after the deletion, when the page has no tile left to read it from.
    const QString id = page->tiles().first()->key().accessKeyId;

    const qsizetype mark = apiMark();
    page->tiles().first()->deleteButton()->click();
    ConfirmDialog *confirm = openConfirmDialog();
    ASSERT_TRUE(confirm);
    EXPECT_TRUE(confirm->messageText().contains(id));
    confirm->cancelButton()->click();
    // Lets work queued by the cancel run first; a deletion started that way would otherwise escape
    // the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(apiRequestsSince(mark).size(), 0);

    page->tiles().first()->deleteButton()->click();
    confirm = openConfirmDialog();
    ASSERT_TRUE(confirm);
    // Made after the first load, so a count above zero can only come from the reload that follows
    // the deletion.
    QSignalSpy loaded(page.get(), &ApiKeysPage::loaded);
    confirm->confirmButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.count() > 0; }, 20000));
    const QList<QJsonObject> sent = apiRequestsSince(mark);
    // The mark is older than the cancelled attempt, so exactly two requests, the DELETE and the
    // new listing, also show that the cancel sent nothing later.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].value(QStringLiteral("method")).toString(), QStringLiteral("DELETE"));
    EXPECT_EQ(sent[0].value(QStringLiteral("path")).toString(), QStringLiteral("/api/keys/") + id);
    EXPECT_EQ(emptyTitle(*page), QStringLiteral("No API keys"));
    waitFor(client->signOut());
}

TEST_F(ApiKeysPageTest, ARefusedListingShowsTheErrorViewWithARetry)
{
    signInHosted("keys-error");
    // Scripted before the page exists, because the page lists its keys while it is being built.
    // The retry below succeeds, so the refusal answers a single request.
    peer().scriptApiReply(QStringLiteral("GET"), QStringLiteral("/api/keys"), 401, QJsonObject {});
    auto page = makePage();
    ASSERT_TRUE(page->error());
    EXPECT_EQ(*page->error(), QStringLiteral("Invalid status code: 401"));
    // The error view is the same widget type as the empty state; here it carries an action button,
    // which is the retry.
    auto *view = page->findChild<EmptyStateMessage *>();
    ASSERT_TRUE(view && view->actionButton());
    QSignalSpy loaded(page.get(), &ApiKeysPage::loaded);
    view->actionButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.count() > 0; }, 20000));
    EXPECT_FALSE(page->error());
    // The list is now present and empty, which is a successful listing of an account without keys
    // and not a missing result.
    EXPECT_EQ(page->keys()->size(), 0);
    waitFor(client->signOut());
}

} // namespace
