// The names and parameters of the app-made remotes, and the readers of the configuration dump.
#include "profiles/profile_error.h"
#include "profiles/profile_identity.h"
#include "rclone/remotes/managed_remote_names.h"
#include "rclone/remotes/managed_remote_parameters.h"
#include "rclone/remotes/managed_remotes.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

// The host, port and SSL flag are set by hand beside the endpoint text, so a test that changes one
// of them leaves the endpoint text behind. StorageRemoteFollowsTheUploadOptions relies on that to
// show which of the two the parameters are built from.
StorageProfile s3Profile(const QString &bucket = QStringLiteral("photos"))
{
    StorageProfile p(
        bucket, QStringLiteral("AKID"), QStringLiteral("SECRET"), QStringLiteral("http://127.0.0.1:9000"));
    p.useSSL = false;
    p.port = 9000;
    p.host = QStringLiteral("127.0.0.1");
    return p;
}

// A profile keeps its encryption password as the base64 of its UTF-8 bytes. The Views test expects
// the decoded text back in the crypt parameters, and its "ä" takes two bytes, so a Latin-1 round
// trip would show.
QString password64(const QString &password)
{
    return QString::fromLatin1(password.toUtf8().toBase64());
}

// Text that does not parse gives an empty object and no error, so a typo in one of these literals
// shows up as a failed comparison further down.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

TEST(ManagedRemoteNames, Base62FollowsTheBaseXScheme)
{
    // Leading zero bytes are kept as one "0" apiece, and the rest is converted as one big number:
    // 000001 gives "00" and then "1", and ff is 255 = 4 * 62 + 7, hence "47". The length therefore
    // varies for inputs of one size: the 16-byte rows give 16, 20, 21 and 22 characters. Digits
    // come first in the alphabet, then small letters, then capitals.
    const struct
    {
        QByteArray bytes;
        const char *text;
    } cases[] = {
        { QByteArray(), "" },
        { QByteArray::fromHex("000001"), "001" },
        { QByteArray::fromHex("ff"), "47" },
        { QByteArray(16, '\0'), "0000000000000000" },
        { QByteArray::fromHex("000102030405060708090a0b0c0d0e0f"), "0syw7rIjXKeGogUSqgWP" },
        { QByteArray(16, '\xff'), "7N42dgm5tFLK9N8MT7fHC7" },
        { QByteArray::fromHex("0123456789abcdef0123456789abcdef"), "296TIIbB3u904riPYGPJJ" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(encodeBase62(c.bytes), QLatin1String(c.text)) << c.bytes.toHex().constData();
}

TEST(ManagedRemoteNames, NamesComeFromTheRemoteIdAndTheDisplayName)
{
    StorageProfile profile = s3Profile();
    const ManagedRemoteNames names = managedRemoteNames(profile);
    // The storage name is built from the id bytes of the profile, while the two view names carry
    // the readable name, here the bucket name since no custom name is set.
    EXPECT_EQ(names.storage, QStringLiteral("halvane_auto_") + encodeBase62(remoteIdBytes(profile)));
    EXPECT_EQ(names.plainView, QStringLiteral("halvane_photos"));
    EXPECT_EQ(names.encryptedView, QStringLiteral("halvane_enc_photos"));

    // A custom name rclone would refuse still gives a usable view name.
    profile.profileName = QStringLiteral("Fotos (alt) é ");
    // The custom name takes the place of the bucket name. The brackets and the "é" become "_" one
    // for one, the inner spaces stay, and the space at the end is dropped, because a name may not
    // end in one.
    EXPECT_EQ(managedRemoteNames(profile).plainView, QStringLiteral("halvane_Fotos _alt_ _"));
    EXPECT_TRUE(isValidRcloneRemoteName(managedRemoteNames(profile).plainView));

    // Two profiles with the same display name share the view; their storage remotes differ.
    StorageProfile other = s3Profile();
    // Only the key id differs, which is enough to change the id bytes and with them the storage
    // name.
    other.keyId = QStringLiteral("OTHER");
    EXPECT_EQ(managedRemoteNames(other).plainView, managedRemoteNames(s3Profile()).plainView);
    EXPECT_NE(managedRemoteNames(other).storage, managedRemoteNames(s3Profile()).storage);

    StorageProfile hosted = s3Profile();
    // The 32 hex digits are read as 16 bytes, the same ones as in the last row of the Base62
    // table, so the storage name below ends in that row's text.
    hosted.managedUserId = QStringLiteral("0123456789abcdef0123456789abcdef");
    EXPECT_THROW(managedRemoteNames(hosted), ProfileError); // no e-mail address
    // The address is required before names are given out, yet the expected storage name is the
    // plain encoding of the user id, with nothing of the address, key or bucket in it.
    hosted.managedUserEmail = QStringLiteral("ann.lee@example.com");
    EXPECT_EQ(managedRemoteNames(hosted).storage, QStringLiteral("halvane_auto_296TIIbB3u904riPYGPJJ"));
}

TEST(ManagedRemoteNames, RemoteNameRules)
{
    for (const char *good : { "work", "a b", "a.b", "_x", "mid-dash", "1", "." })
        EXPECT_TRUE(isValidRcloneRemoteName(QString::fromUtf8(good))) << good;
    // Spaces and dashes are fine inside a name but not at its start, and a space is refused at the
    // end too. Letters outside ASCII are refused, which is why the view name above had its "é"
    // replaced.
    for (const char *bad : { "", " ", "-lead", " lead", "trail ", "a:b", "a/b", "a[b", "a+b", "ünï", "a\tb" })
        EXPECT_FALSE(isValidRcloneRemoteName(QString::fromUtf8(bad))) << bad;
}

TEST(ManagedRemoteParameters, SizeTextsAreDecimalMegabytes)
{
    // The byte count is divided by 1,000,000 and rounded to two decimals: 10485760 gives 10.48576,
    // so "10.49M". A whole number drops its decimals ("5M"), but "220.20M" keeps its closing zero.
    EXPECT_EQ(rcloneSizeText(10485760), QStringLiteral("10.49M"));
    EXPECT_EQ(rcloneSizeText(220200960), QStringLiteral("220.20M"));
    EXPECT_EQ(rcloneSizeText(5000000), QStringLiteral("5M"));
    EXPECT_EQ(rcloneSizeText(5242880), QStringLiteral("5.24M"));
}

TEST(ManagedRemoteParameters, StorageRemoteFollowsTheUploadOptions)
{
    StorageProfile profile = s3Profile();
    QJsonObject p = managedStorageRemoteParameters(profile);
    // The whole object is compared, so an extra key fails as surely as a wrong value. The counts
    // have to be JSON numbers and the sizes text.
    EXPECT_EQ(p, object(R"({"access_key_id": "AKID", "secret_access_key": "SECRET",
        "endpoint": "http://127.0.0.1:9000", "no_check_bucket": true, "provider": "Other",
        "x_managed_by": "Halvane", "upload_cutoff": "220.20M", "chunk_size": "10.49M",
        "upload_concurrency": 5, "transfers": 4})"));
    EXPECT_FALSE(p.contains(QStringLiteral("region"))); // never a null that rclone stores as "<nil>"

    profile.multipartUploadEnabled = false;
    profile.concurrentUploadTransfers = 7;
    profile.kmsEncryption = true;
    profile.region = QStringLiteral("eu-west-1");
    profile.useSSL = true;
    profile.port = 443;
    p = managedStorageRemoteParameters(profile);
    // With multipart off, the cutoff goes up to a fixed "5G", and the two settings that only
    // matter for parts are left out, not sent as zero. The transfer count does not depend on
    // multipart and still follows the profile.
    EXPECT_EQ(p.value("upload_cutoff"), QStringLiteral("5G"));
    EXPECT_FALSE(p.contains(QStringLiteral("chunk_size")));
    EXPECT_FALSE(p.contains(QStringLiteral("upload_concurrency")));
    EXPECT_EQ(p.value("transfers").toInt(), 7);
    EXPECT_EQ(p.value("server_side_encryption"), QStringLiteral("aws:kms"));
    EXPECT_EQ(p.value("region"), QStringLiteral("eu-west-1"));
    EXPECT_EQ(p.value("endpoint"), QStringLiteral("https://127.0.0.1"));
}

TEST(ManagedRemoteParameters, Views)
{
    StorageProfile profile = s3Profile();
    EXPECT_EQ(managedPlainViewParameters(QStringLiteral("halvane_auto_X"), profile),
        object(R"({"remote": "halvane_auto_X:photos", "x_managed_by": "Halvane"})"));

    profile.encryptionKey = password64(QStringLiteral("pässword"));
    // The password is handed over in clear text, decoded from the profile's base64. With file
    // names left plain, rclone's crypt would add ".bin" to them unless the suffix is "none". The
    // directory setting is the text "false", not a JSON boolean, and the comparison tells the two
    // apart.
    EXPECT_EQ(managedCryptViewParameters(QStringLiteral("halvane_auto_X"), profile),
        object(R"({"remote": "halvane_auto_X:photos", "password": "pässword", "filename_encryption": "off",
            "directory_name_encryption": "false", "suffix": "none", "filename_encoding": "base64",
            "x_managed_by": "Halvane"})"));
    profile.filepathEncryptionEnabled = true;
    const QJsonObject named = managedCryptViewParameters(QStringLiteral("halvane_auto_X"), profile);
    EXPECT_EQ(named.value("filename_encryption"), QStringLiteral("standard"));
    EXPECT_EQ(named.value("directory_name_encryption"), QStringLiteral("true"));
    // No cipher version is passed on, even with names encrypted. A V2 profile is turned away by
    // rcloneUnsupportedReason instead.
    EXPECT_FALSE(named.contains(QStringLiteral("cipher_version")));
}

TEST(ManagedRemotes, ProfilesRcloneWouldMisreadAreRefusedWithAReason)
{
    StorageProfile profile = s3Profile();
    // An empty optional means that rclone can serve the profile; a value holds the reason why not.
    EXPECT_FALSE(rcloneUnsupportedReason(profile));
    profile.encryptionKey = password64(QStringLiteral("pw"));
    // Plain names under encrypted contents: rclone's crypt would look for ".bin" names.
    ASSERT_TRUE(rcloneUnsupportedReason(profile));
    // managedCryptViewParameters builds parameters for this same kind of profile without
    // complaint, as the Views test shows, so the refusal comes from this check alone.
    EXPECT_TRUE(rcloneUnsupportedReason(profile)->contains(QStringLiteral("not file names")));
    profile.filepathEncryptionEnabled = true;
    EXPECT_FALSE(rcloneUnsupportedReason(profile));
    // File names are still encrypted here, so the reason can only come from the cipher version.
    profile.v2CipherEnabled = true;
    ASSERT_TRUE(rcloneUnsupportedReason(profile));
    EXPECT_TRUE(rcloneUnsupportedReason(profile)->contains(QStringLiteral("V2")));
}

TEST(ManagedRemotes, TheMarkIsReadWithoutCase)
{
    // The mark alone decides, and its whole value is compared. The type plays no part: the same
    // "s3" is refused when the mark is someone else's or absent.
    EXPECT_TRUE(isAppManagedRemote(object(R"({"type": "s3", "x_managed_by": "Halvane"})")));
    EXPECT_TRUE(isAppManagedRemote(object(R"({"type": "s3", "x_managed_by": "HALVANE"})")));
    EXPECT_FALSE(isAppManagedRemote(object(R"({"type": "s3", "x_managed_by": "someone else"})")));
    EXPECT_FALSE(isAppManagedRemote(object(R"({"type": "s3"})")));
}

TEST(ManagedRemotes, DumpReadersSkipAppMadeRemotes)
{
    const QJsonObject dump = object(R"({
        "zeta": {"type": "drive"},
        "halvane_auto_1": {"type": "s3", "x_managed_by": "Halvane"},
        "Alpha": {"type": "local"},
        "box2": {"type": "box"},
        "box10": {"type": "box"}})");
    QStringList names;
    // The dump reader returns plain character order, so "box10" comes before "box2" because "1"
    // sorts before "2". The picker below sorts the same names naturally and turns the two round.
    for (const StorageProfile &p : profilesFromRcloneDump(dump))
        names << *p.rcloneRemoteName + u'=' + p.rcloneRemoteType.value_or(QString());
    EXPECT_EQ(names, (QStringList { "Alpha=local", "box10=box", "box2=box", "zeta=drive" }));

    // The picker: current first (even an rclone remote that sorts last), hosted next, then natural order.
    StorageProfile hosted = s3Profile(QStringLiteral("zzz"));
    hosted.managedUserId = QStringLiteral("0123456789abcdef0123456789abcdef");
    // "stored-rclone" is in the stored list but not in the dump, and it does not reach the picker:
    // the rclone entries come from the dump.
    const QList<StorageProfile> stored { s3Profile(QStringLiteral("b10")), s3Profile(QStringLiteral("b9")),
        hosted, newRcloneRemoteProfile(QStringLiteral("stored-rclone"), QStringLiteral("drive")) };
    QStringList order;
    // The current profile "zeta" is in the dump as well, yet it is listed once. "zzz" comes second
    // only because it is hosted; by name it would be last.
    for (const StorageProfile &p : profilesForPicker(stored, dump, newRcloneRemoteProfile("zeta", "drive")))
        order << (p.rcloneRemoteName ? *p.rcloneRemoteName : p.bucketName);
    EXPECT_EQ(order, (QStringList { "zeta", "zzz", "Alpha", "b9", "b10", "box2", "box10" }));

    // The type decides, not the name.
    EXPECT_TRUE(isLocalRemoteProfile(newRcloneRemoteProfile("Alpha", "local")));
    EXPECT_FALSE(isLocalRemoteProfile(newRcloneRemoteProfile("zeta", "drive")));
}
