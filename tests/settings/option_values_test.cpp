/*
 * Checks how typed settings become stored values: timeouts, the crypt layout, the encryption
 * password, the share link domain and the versioning check. Pure conversions run through tables of
 * input and result. The record tests work on a profile store in memory: they save through the
 * controller, then compare the returned record, the stored list and the current profile, which
 * have to agree. The versioning test drives a fake clock, so five seconds pass without waiting.
 */
#include "crypto/encryption_config.h"
#include "profiles/apply_encryption_password.h"
#include "profiles/custom_domain.h"
#include "rclone/remotes/rclone_remote_config.h"
#include "settings/encryption_settings.h"
#include "settings/timeout_option.h"
#include "settings/versioning_option.h"
#include "settings_fixture.h"
#include "support/fake_clock.h"

#include <QJsonObject>
#include <QTest>
#include <QThread>
#include <QtConcurrent>

using namespace halvane;
using namespace halvane::test;

TEST(TimeoutField, AcceptsOnlyPositiveWholeMilliseconds)
{
    // Spaces around the number are dropped, while zero, a negative number, a fraction or letters
    // give no value.
    const std::pair<const char *, std::optional<qint64>> cases[] = {
        { "300000", 300000 },
        { " 1500 ", 1500 },
        { "1", 1 },
        { "0", std::nullopt },
        { "-5", std::nullopt },
        { "1.5", std::nullopt },
        { "abc", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto &[text, value] : cases) {
        EXPECT_EQ(parseTimeoutMs(QString::fromLatin1(text)), value) << text;
        EXPECT_EQ(timeoutFieldError(QString::fromLatin1(text)).has_value(), !value.has_value()) << text;
    }
}

TEST(CryptLayout, NamesOffIsReadFromFilenameEncryption)
{
    // Builds a configuration where "secret" wraps "files"; an empty argument leaves
    // filename_encryption out.
    const auto remotes = [](const QString &filenameEncryption) {
        QJsonObject crypt { { QStringLiteral("type"), QStringLiteral("crypt") },
            { QStringLiteral("remote"), QStringLiteral("files:") },
            // rclone writes this as true by default, whatever names do.
            { QStringLiteral("directory_name_encryption"), QStringLiteral("true") } };
        if (!filenameEncryption.isEmpty())
            crypt.insert(QStringLiteral("filename_encryption"), filenameEncryption);
        return QJsonObject { { QStringLiteral("files"),
                                 QJsonObject { { QStringLiteral("type"), QStringLiteral("local") } } },
            { QStringLiteral("secret"), crypt } };
    };
    // The lookup starts at the wrapped remote and finds "secret" through its "files:" target. Of
    // the three values, just "off" leaves names readable.
    EXPECT_FALSE(
        findCryptLayout(remotes(QStringLiteral("off")), QStringLiteral("files"))->filenamesEncrypted);
    EXPECT_TRUE(
        findCryptLayout(remotes(QStringLiteral("standard")), QStringLiteral("files"))->filenamesEncrypted);
    EXPECT_TRUE(
        findCryptLayout(remotes(QStringLiteral("obfuscate")), QStringLiteral("files"))->filenamesEncrypted);
    // Without the key rclone's default, standard, applies, so names count as encrypted.
    EXPECT_TRUE(findCryptLayout(remotes(QString()), QStringLiteral("files"))->filenamesEncrypted);
}

namespace {

// gtest names the suite after the class, so an empty subclass is enough for these tests to have
// their own.
class EncryptionRecordTest : public ProfileStoreFixture
{
};

} // namespace

TEST_F(EncryptionRecordTest, APasswordReplacesTheStoredConnectionAndKeepsTheOverrides)
{
    StorageProfile plain = s3Profile();
    // Set explicitly so the test can see that applying a password does not put V2 back on.
    plain.v2CipherEnabled = false;
    storeAndSelect(plain);

    const StorageProfile encrypted
        = awaitFuture(applyEncryptionPassword(controller, plain, QStringLiteral("pässword ")));
    // The key is the base64 of the password's UTF-8 bytes exactly as typed. The trailing space
    // stays and "ä" takes two bytes, so nine characters become ten bytes.
    EXPECT_EQ(encrypted.encryptionKey, QString::fromLatin1(QStringLiteral("pässword ").toUtf8().toBase64()));
    EXPECT_EQ(encrypted.rcloneDerivedKey->size(), 80);
    EXPECT_EQ(encrypted.v2CipherEnabled, false);
    // One entry: the new identity replaced the old one.
    ASSERT_EQ(storedProfiles().size(), 1);
    EXPECT_EQ(storedProfiles().first(), encrypted);
    EXPECT_EQ(state.current(), encrypted);
    EXPECT_FALSE(storedKeysOverridePassword(encrypted));

    // An imported crypt remote's own data key keeps deciding after a new password.
    StorageProfile imported = encrypted;
    imported.rcloneDataKey = QByteArray(32, '\x07');
    storeAndSelect(imported);
    // The connection gets a new password here, yet the data key is carried over, so the stored
    // keys still override what was typed.
    const StorageProfile changed
        = awaitFuture(applyEncryptionPassword(controller, imported, QStringLiteral("other")));
    EXPECT_EQ(changed.rcloneDataKey, imported.rcloneDataKey);
    EXPECT_TRUE(storedKeysOverridePassword(changed));

    // No password clears the key and the key derived from it together.
    const StorageProfile cleared = awaitFuture(applyEncryptionPassword(controller, changed, std::nullopt));
    EXPECT_EQ(cleared.encryptionKey, std::nullopt);
    EXPECT_EQ(cleared.rcloneDerivedKey, std::nullopt);
    ASSERT_EQ(storedProfiles().size(), 1);
    EXPECT_EQ(storedProfiles().first(), cleared);
}

TEST_F(EncryptionRecordTest, NoStoredListRefusesThePassword)
{
    // The store starts empty, and the call fails instead of starting a list with this profile.
    EXPECT_ANY_THROW(awaitFuture(applyEncryptionPassword(controller, s3Profile(), QStringLiteral("pw"))));
    EXPECT_TRUE(storedProfiles().isEmpty());
}

TEST_F(EncryptionRecordTest, EnablingAnS3ProfileStoresEveryStepAndRefreshesItsRemotes)
{
    StorageProfile plain = s3Profile();
    // Off at the start, so the check below shows that enabling turned it on.
    plain.filepathEncryptionEnabled = false;
    storeAndSelect(plain);
    QStringList toasts;
    SettingsFeedback feedback;
    feedback.toast = [&](const QString &text, int) { toasts << text; };
    EncryptionSettingsState section(controller, plain, feedback);
    QList<StorageProfile> refreshed;
    section.setRemoteRefresh([&](const StorageProfile &profile) {
        refreshed << profile;
        return QtFuture::makeReadyFuture(std::optional<QString>());
    });
    awaitFuture(section.enableE2ee(QStringLiteral("secret words")));
    const StorageProfile stored = storedProfiles().value(0);
    EXPECT_EQ(storedProfiles().size(), 1);
    EXPECT_EQ(stored.v2CipherEnabled, true);
    EXPECT_EQ(stored.filepathEncryptionEnabled, true);
    EXPECT_EQ(section.encryptionPassword(), QStringLiteral("secret words"));
    EXPECT_TRUE(section.encryptionEnabled() && section.v2Enabled() && section.filenameEncryptionEnabled());
    ASSERT_EQ(refreshed.size(), 1);
    EXPECT_EQ(refreshed.first(), stored);
    EXPECT_EQ(toasts, QStringList { QStringLiteral("E2EE enabled") });

    // A refresh that fails is the operation's failure; the V2 flag stays for a later enable.
    section.setRemoteRefresh([](const StorageProfile &) -> QFuture<std::optional<QString>> {
        return QtFuture::makeExceptionalFuture<std::optional<QString>>(
            std::make_exception_ptr(std::runtime_error("rclone is gone")));
    });
    // The record is saved before the refresh runs, so the key is already gone from the store when
    // the failure arrives.
    EXPECT_THROW(awaitFuture(section.disableE2ee()), std::runtime_error);
    EXPECT_EQ(storedProfiles().value(0).encryptionKey, std::nullopt);
    EXPECT_EQ(storedProfiles().value(0).v2CipherEnabled, true);
}

TEST_F(EncryptionRecordTest, TheShareLinkDomainIsStoredBare)
{
    const std::pair<std::optional<QString>, std::optional<QString>> cases[] = {
        { QStringLiteral("  https://files.example.com// "), QStringLiteral("files.example.com") },
        { QStringLiteral("http://cdn.example.com/path/"), QStringLiteral("cdn.example.com/path") },
        { QStringLiteral("links.example.com"), QStringLiteral("links.example.com") },
        { QStringLiteral("   "), std::nullopt },
        { QStringLiteral("https:///"), std::nullopt },
        { std::nullopt, std::nullopt },
    };
    for (const auto &[typed, stored] : cases)
        EXPECT_EQ(customDomainFromInput(typed), stored)
            << typed.value_or(QStringLiteral("<none>")).toStdString();

    storeAndSelect(s3Profile());
    awaitFuture(saveCustomDomain(controller, s3Profile(), QStringLiteral("https://share.example.org/")));
    ASSERT_EQ(storedProfiles().size(), 1);
    EXPECT_EQ(storedProfiles().first().customDomain, QStringLiteral("share.example.org"));
    EXPECT_EQ(state.current()->customDomain, QStringLiteral("share.example.org"));
    awaitFuture(saveCustomDomain(controller, *state.current(), QStringLiteral(" ")));
    EXPECT_EQ(storedProfiles().first().customDomain, std::nullopt);
}

TEST(VersioningCheck, ACheckThatHangsCountsAsFailedAfterFiveSeconds)
{
    FakeClock clock;
    // The check runs on another thread and reads this while the test writes it, hence the atomic.
    std::atomic<bool> release { false };
    QFuture<std::optional<bool>> result = checkVersioningWithin(
        StorageProfile(), clock, std::chrono::seconds(5), [&](const StorageProfile &) -> std::optional<bool> {
            while (!release)
                QThread::msleep(5);
            return true;
        });
    // 4999 ms is one short of the limit; the single millisecond further down reaches 5000 and ends
    // the wait.
    clock.advance(std::chrono::milliseconds(4999));
    QTest::qWait(20);
    EXPECT_FALSE(result.isFinished());
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(result.isFinished());
    EXPECT_EQ(result.result(), std::nullopt);
    // Lets the hung check return true, which must not replace the result already given. Waiting
    // also gives its loop, which looks every 5 ms, time to end before the variable it refers to
    // goes out of scope.
    release = true;
    QTest::qWait(20);
    EXPECT_EQ(result.result(), std::nullopt);

    const QFuture<std::optional<bool>> quick = checkVersioningWithin(
        StorageProfile(), clock, std::chrono::seconds(5), [](const StorageProfile &) { return false; });
    EXPECT_EQ(awaitFuture(quick), false);
    // A check that answers in time must also drop its timeout timer.
    EXPECT_EQ(clock.pendingTimers(), 0u);
    EXPECT_EQ(versioningQuestion(false).title, QStringLiteral("Versioning disabled"));
    EXPECT_EQ(versioningQuestion(std::nullopt).title, QStringLiteral("Detection failed"));
}
