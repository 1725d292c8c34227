// "/sessions" against the stand-ins: the current session first, "not listed" as a load error,
// deletion only after asking (another session through the API, the current one by signing
// out); "/manage-accounts" rows for each profile kind.
#include "account/account_state.h"
#include "account/ui/external_account_tile.h"
#include "account/ui/external_accounts_page.h"
#include "account/ui/session_tile.h"
#include "account/ui/sessions_page.h"
#include "hosted_api_fixture.h"
#include "profiles/endpoint_parser.h"
#include "shell/ui/feedback/confirm_dialog.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtConcurrent>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Checks how account sessions are ordered and how they and storage profiles turn into tiles, then
// drives real pages over the hosted API fixture. The plain tests build sessions and profiles by
// hand and compare ids, titles and marks. The sessions page tests depend on an order: sign in,
// build the page, wait until it holds sessions or an error, then click a tile's delete button and
// answer the dialog. API traffic is read from a mark taken before the clicks, which keeps sign-in
// and listing requests out of the counts.
AccountSession sessionNamed(const char *id, const char *aal = "aal1")
{
    AccountSession session;
    session.id = QString::fromLatin1(id);
    session.aal = QString::fromLatin1(aal);
    session.createdAt = IsoDateTime::currentUtc();
    session.updatedAt = session.createdAt;
    return session;
}

QStringList idsOf(const QList<AccountSession> &sessions)
{
    QStringList ids;
    for (const AccountSession &session : sessions)
        ids << session.id;
    return ids;
}

TEST(SessionOrder, TheCurrentSessionComesFirstAndTheOthersKeepTheirOrder)
{
    const QList<AccountSession> three { sessionNamed("a"), sessionNamed("b"), sessionNamed("c") };
    // The result is dereferenced unchecked, so the id has to be in the list. Moving "b" to the
    // front of a, b, c leaves a before c.
    EXPECT_EQ(idsOf(*currentSessionFirst(three, QStringLiteral("b"))), (QStringList { "b", "a", "c" }));
    EXPECT_EQ(idsOf(*currentSessionFirst(three, QStringLiteral("c"))), (QStringList { "c", "a", "b" }));
    // An unknown id gives an empty result, not the unchanged list, so a caller can tell that the
    // current session is missing.
    EXPECT_FALSE(currentSessionFirst(three, QStringLiteral("gone")));
}

TEST(SessionOrder, OnlyExactlyAal2ShowsTheTwoFactorMark)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // "AAL2" is here to pin down that the level is compared case-sensitively.
    for (const auto &[aal, marked] :
        { std::pair { "aal2", true }, std::pair { "aal1", false }, std::pair { "AAL2", false } }) {
        // The tile takes a zero-based index and shows it one-based: 1 becomes "Session #2". The
        // current id "other" differs from the session's "s", so the tile must not be current.
        SessionTile tile(1, sessionNamed("s", aal), QStringLiteral("other"), now);
        EXPECT_EQ(tile.twoFactorMark() != nullptr, marked) << aal;
        EXPECT_EQ(tile.titleText(), QStringLiteral("Session #2"));
        EXPECT_FALSE(tile.isCurrent());
    }
}

TEST(ExternalAccounts, EachKindOfProfileHasItsRow)
{
    StorageProfile hosted(QStringLiteral("bucket"), QStringLiteral("quarn-1"), QStringLiteral("r"),
        QStringLiteral("https://s3.example"));
    // The managed user fields turn this into the hosted row: its title is then fixed and its
    // subtitle is the email, where other endpoint profiles show bucket and access key.
    hosted.managedUserId = QStringLiteral("user-1");
    hosted.managedUserEmail = QStringLiteral("me@example.com");
    const StorageProfile crypt = newRcloneRemoteProfile(QStringLiteral("vault"), QStringLiteral("crypt"));
    const StorageProfile s3 = parseEndpointIntoProfile(StorageProfile(QStringLiteral("photos"),
        QStringLiteral("AKIA1"), QStringLiteral("s"), QStringLiteral("https://s3.example")));
    // Same bucket and key as s3, but with an explicit port, which has to stay in the subtitle:
    // "s3.example:9000" against plain "s3.example".
    StorageProfile minio = parseEndpointIntoProfile(StorageProfile(QStringLiteral("photos"),
        QStringLiteral("AKIA1"), QStringLiteral("s"), QStringLiteral("http://s3.example:9000")));
    // A profile name takes the place of the bucket as the title, so this row reads "MinIO" and not
    // "photos".
    minio.profileName = QStringLiteral("MinIO");
    const struct
    {
        StorageProfile profile;
        QString title;
        QString subtitle;
        bool hostedMark;
        bool encryptionMark;
    } cases[] = {
        { hosted, QStringLiteral("Your account"), QStringLiteral("me@example.com"), true, false },
        { crypt, QStringLiteral("vault"), QStringLiteral("crypt"), false, true },
        { s3, QStringLiteral("photos"), QStringLiteral("AKIA1\ns3.example"), false, false },
        { minio, QStringLiteral("MinIO"), QStringLiteral("AKIA1\ns3.example:9000"), false, false },
    };
    for (const auto &c : cases) {
        // s3 is passed as the current profile for each row, so the row titled "photos" alone may
        // be current. minio shares its bucket and key and still must not match.
        ExternalAccountTile tile(c.profile, s3, [] {});
        EXPECT_EQ(tile.titleText(), c.title);
        EXPECT_EQ(tile.subtitleText(), c.subtitle);
        EXPECT_EQ(tile.showsHostedMark(), c.hostedMark);
        EXPECT_EQ(tile.showsEncryptionMark(), c.encryptionMark);
        // Rows other than the hosted one have no menu, so menuButton() can be null and needs a
        // check before use.
        EXPECT_EQ(tile.menuButton() != nullptr, c.hostedMark);
        EXPECT_EQ(tile.isCurrent(), c.title == QStringLiteral("photos"));
    }
}

// Puts an AccountState on top of the hosted fixture and records each location the page asks to go
// to.
class SessionsPageTest : public HostedApiFixture
{
protected:
    void SetUp() override
    {
        HostedApiFixture::SetUp();
        // The objects dereferenced here belong to the base fixture, so its SetUp has to run first.
        state = std::make_unique<AccountState>(*controller, *auth, *sync);
    }
    // Returns a page whose first load has ended, well or badly; the caller checks which. The
    // navigation callback writes into this fixture, so the page must not outlive it.
    std::unique_ptr<SessionsPage> makePage()
    {
        auto page = std::make_unique<SessionsPage>(
            *state, *api, [this](const QString &to) { navigations << to; }, clock);
        // A load that fails at once may end inside the constructor.
        QSignalSpy loaded(page.get(), &SessionsPage::loaded);
        // The wait comes last in the condition: if the signal had already been sent before the spy
        // existed, waiting would run the full 20 seconds and fail.
        EXPECT_TRUE(page->sessions() || page->error() || loaded.wait(20000));
        return page;
    }
    // A session of the same account on another device.
    void signInElsewhere()
    {
        (void)waitFor(QtConcurrent::run(
            [this, api = client->api()] { return api.signInWithPassword(email, password()); }));
    }
    // Answers the open dialog and waits for deleteFinished, which is expected after a cancel as
    // well as after a confirm. A failed ASSERT leaves this helper, not the calling test.
    void answer(bool yes, SessionsPage &page)
    {
        ConfirmDialog *confirm = openConfirmDialog();
        ASSERT_TRUE(confirm);
        // The spy must exist before the click, because the signal may be sent during click()
        // itself; that is also why the count is looked at before waiting.
        QSignalSpy finished(&page, &SessionsPage::deleteFinished);
        (yes ? confirm->confirmButton() : confirm->cancelButton())->click();
        ASSERT_TRUE(finished.count() > 0 || finished.wait(20000));
    }

    std::unique_ptr<AccountState> state;
    QStringList navigations;
};

TEST_F(SessionsPageTest, ListsTheCurrentSessionFirstAndDeletesOthersAfterAsking)
{
    signInHosted("sessions-page");
    signInElsewhere();
    // This device signs in again: its session is listed last and shown first.
    const AuthSession mine = waitFor(client->signInWithPassword(email, password()));
    // Built after all three sign-ins, so that its listing holds three sessions.
    auto page = makePage();
    ASSERT_FALSE(page->error()) << page->error()->toStdString();
    const QList<SessionTile *> tiles = page->tiles();
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_EQ(page->currentSessionId(), mine.sessionIdClaim());
    EXPECT_TRUE(tiles[0]->isCurrent());
    EXPECT_EQ(tiles[0]->session().id, mine.sessionIdClaim());
    EXPECT_FALSE(tiles[1]->isCurrent());
    EXPECT_TRUE(tiles[0]->subtitleText().startsWith(QStringLiteral("User agent: ")));

    const QString other = tiles[1]->session().id;
    const qsizetype mark = apiMark();
    tiles[1]->deleteButton()->click();
    answer(false, *page);
    EXPECT_EQ(apiRequestsSince(mark).size(), 0);
    // The tiles are asked for again, so the test does not rely on the earlier pointers surviving
    // the cancelled deletion.
    page->tiles()[1]->deleteButton()->click();
    answer(true, *page);
    const QList<QJsonObject> sent = apiRequestsSince(mark);
    // Of the two requests the first is examined, the DELETE for the chosen id. The tile count
    // going from 3 to 2 shows that the page's own list followed.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].value(QStringLiteral("method")).toString(), QStringLiteral("DELETE"));
    EXPECT_EQ(sent[0].value(QStringLiteral("path")).toString(), QStringLiteral("/api/session/") + other);
    EXPECT_EQ(page->tiles().size(), 2);
    EXPECT_TRUE(navigations.isEmpty());

    // The current one: signed out here, "/profiles", no API request for it.
    const qsizetype before = apiMark();
    page->tiles()[0]->deleteButton()->click();
    answer(true, *page);
    EXPECT_EQ(apiRequestsSince(before).size(), 0);
    EXPECT_EQ(navigations, QStringList { QStringLiteral("/profiles") });
    EXPECT_FALSE(client->currentSession());
    // Signing out has to clear the stored managed profile too, not just the client's session.
    EXPECT_FALSE(ProfileStore().findStoredManagedProfile());
}

TEST_F(SessionsPageTest, ARefusedListingOrAMissingCurrentSessionIsALoadError)
{
    const AuthSession mine = signInHosted("sessions-error");
    // The reply is scripted before the page is built, because the load can already run inside the
    // constructor.
    peer().scriptApiReply(QStringLiteral("GET"), QStringLiteral("/api/sessions"), 401, QJsonObject {});
    EXPECT_EQ(makePage()->error(), QStringLiteral("Invalid status code: 401"));

    // A complete, well-formed entry with a foreign id, so the error can come from nothing but the
    // absent current session.
    QJsonObject listed { { QStringLiteral("id"), QStringLiteral("someone-else") },
        { QStringLiteral("userAgent"), QStringLiteral("x") },
        { QStringLiteral("ip"), QStringLiteral("10.0.0.1") },
        { QStringLiteral("aal"), QStringLiteral("aal1") },
        { QStringLiteral("createdAt"), QStringLiteral("2026-03-01T10:00:00Z") },
        { QStringLiteral("updatedAt"), QStringLiteral("2026-03-01T10:00:00Z") } };
    peer().scriptApiReply(QStringLiteral("GET"), QStringLiteral("/api/sessions"), 200,
        QJsonObject { { QStringLiteral("sessions"), QJsonArray { listed } } });
    auto page = makePage();
    EXPECT_EQ(page->error(), QStringLiteral("The current session is not listed"));
    waitFor(client->signOut());
    // With no session there is no token to send, and the page reports that instead of a status
    // code.
    EXPECT_EQ(makePage()->error(), QStringLiteral("Missing access token"));
}

TEST_F(SessionsPageTest, ExternalAccountsShowTheCurrentProfileWithItsSessionsMenu)
{
    signInHosted("external-accounts");
    QStringList opened;
    // The callback holds a reference to opened, which is declared first and so outlives the page.
    ExternalAccountsPage page(*profileState, [&opened](const QString &to) { opened << to; });
    ASSERT_EQ(page.tiles().size(), 1);
    ExternalAccountTile *tile = page.tiles().first();
    EXPECT_EQ(tile->titleText(), QStringLiteral("Your account"));
    EXPECT_EQ(tile->subtitleText(), email);
    EXPECT_TRUE(tile->isCurrent());
    ASSERT_TRUE(tile->menuButton());
    // Relies on the sessions entry being first in the menu.
    tile->menuButton()->menu()->actions().first()->trigger();
    EXPECT_EQ(opened, QStringList { QStringLiteral("/sessions") });
    waitFor(client->signOut());
}

} // namespace
