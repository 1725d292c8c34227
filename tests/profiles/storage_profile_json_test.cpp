/*
 * Pins the JSON form of StorageProfile, its shorter export form, and the date type used for the
 * replication expiry. everyFieldSet() supplies a profile with no field unset, which the tests
 * write, read back and inspect key by key. Other tests feed in hand-written JSON to fix what
 * counts as unset, what gets a default and what must fail. The last part sets the process's time
 * zone, because date texts without an offset are read as local time.
 */
#include "profiles/profile_error.h"
#include "profiles/storage_profile.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace halvane;
using Json = nlohmann::ordered_json;

namespace {

// Makes rising bytes, such as 1 to 80 for size 80 and seed 1, so that a shortened, shifted or
// swapped byte field shows up in a comparison.
QByteArray bytes(int size, char seed)
{
    QByteArray out;
    for (int i = 0; i < size; ++i)
        out.append(char(seed + i));
    return out;
}

// Every field set, with empty texts, false flags and zero numbers where a reader could confuse
// them with unset.
StorageProfile everyFieldSet()
{
    // The secret is a null QString. It is written as "" and reads back as an empty text, which Qt
    // treats as equal to a null one.
    StorageProfile p(QStringLiteral("photos"), QStringLiteral("AKID"), QString(),
        QStringLiteral("https://photos.s3.eu-west-1.example.com"));
    p.profileName = QString();
    p.useSSL = false;
    p.port = 0;
    p.host = QStringLiteral("s3.eu-west-1.example.com");
    p.region = QStringLiteral("eu-west-1");
    p.encryptionKey = QStringLiteral("cGFzc3dvcmQ=");
    p.rcloneDerivedKey = bytes(80, 1);
    p.rcloneDataKey = bytes(32, 2);
    p.rcloneNameKey = bytes(32, 3);
    p.rcloneNameTweak = bytes(16, 4);
    p.filepathEncryptionEnabled = true;
    p.v2CipherEnabled = false;
    p.storageClass = QStringLiteral("STANDARD_IA");
    p.autouploadPath = QStringLiteral("Camera/");
    p.customDomain = QStringLiteral("cdn.example.com");
    p.kmsEncryption = false;
    p.etagValidationWorks = true;
    p.softDeleteEnabled = false;
    p.supportVersioning = true;
    p.md5VerificationEnabled = false;
    p.multipartUploadEnabled = true;
    p.multipartConcurrentPartUploads = 7;
    p.multipartPartSize = 8 * 1024 * 1024;
    p.multipartStartThreshold = 300 * 1024 * 1024;
    p.concurrentUploadTransfers = 3;
    p.headSkipSameFilesEnabled = false;
    p.crossDeviceSyncEnabled = false;
    p.managedUserId = QStringLiteral("0b7e4a52-8f0c-4f7e-9d1a-3c5b2e6f7a81");
    p.managedUserEmail = QStringLiteral("jo@example.com");
    p.totpFactorId = QString();
    p.supabaseAccessToken = QStringLiteral("eyJ.token");
    // The largest 64-bit value would be rounded if it passed through a double on the way.
    p.managedQuotaBytes = std::numeric_limits<qint64>::max();
    p.storageUsageFetchTimestamp = 1700000000;
    p.storageUsageCurrentBytes = 0;
    // A negative count has to survive as well; it must not be taken for unset.
    p.storageUsageVersionedBytes = -1;
    p.storageUsageDeletedBytes = 12;
    p.storageUsageTotalFiles = 13;
    p.storageUsageTotalVersions = 14;
    p.storageUsageTotalDeleted = 15;
    p.uploadTimeoutMsec = 1000;
    p.downloadTimeoutMsec = 2000;
    p.rcloneRemoteName = QString();
    p.rcloneRemoteType = QStringLiteral("s3");
    p.thumbnailsGenerationEnabled = false;
    p.thumbnailRemoteSave = true;
    p.nativeMount = false;
    p.mountUseServerTime = true;
    p.replicationName = QStringLiteral("exchange-1");
    // Uses all six fraction digits, so a form that stopped at milliseconds would break the round
    // trip.
    p.replicationExpiry = IsoDateTime::parse(QStringLiteral("2025-03-01T10:15:30.123456Z"));
    return p;
}

// Lists the keys in document order. That works because ordered_json keeps insertion order, whereas
// the default json type would sort them.
std::vector<std::string> keysOf(const Json &json)
{
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

} // namespace

TEST(StorageProfileJson, RoundTripKeepsEveryField)
{
    const StorageProfile written = everyFieldSet();
    const Json json = written.toJson();
    // One key for each field. A new field changes this number and should also be added to
    // everyFieldSet(), or the round trip would not test it.
    EXPECT_EQ(json.size(), 53u);
    EXPECT_EQ(StorageProfile::fromJson(json), written);
    // Through the text form as well, which is what the store keeps.
    EXPECT_EQ(profileFromJsonText(profileToJsonText(written)), written);
}

TEST(StorageProfileJson, KeysFollowFieldOrder)
{
    const std::vector<std::string> keys = keysOf(everyFieldSet().toJson());
    // An assertion and not an expectation, because the indexing below would run past the end of a
    // shorter list.
    ASSERT_EQ(keys.size(), 53u);
    EXPECT_EQ(keys[0], "profileName");
    EXPECT_EQ(keys[4], "endpoint");
    EXPECT_EQ(keys[5], "useSSL");
    EXPECT_EQ(keys[10], "rcloneDerivedKey");
    EXPECT_EQ(keys[31], "managedUserId");
    EXPECT_EQ(keys[45], "rcloneRemoteName");
    EXPECT_EQ(keys[52], "replicationExpiry");
}

TEST(StorageProfileJson, EmptyFalseAndZeroStayApartFromUnset)
{
    const Json json = everyFieldSet().toJson();
    EXPECT_EQ(json.at("profileName"), "");
    EXPECT_EQ(json.at("applicationKey"), "");
    EXPECT_EQ(json.at("useSSL"), false);
    EXPECT_EQ(json.at("port"), 0);
    EXPECT_EQ(json.at("rcloneRemoteName"), "");

    // Only the four required texts are given, so after a round trip the optional fields checked
    // below must still be unset, not empty or zero.
    StorageProfile unset(QStringLiteral("b"), QStringLiteral("k"), QStringLiteral("s"), QStringLiteral("e"));
    const StorageProfile back = StorageProfile::fromJson(unset.toJson());
    EXPECT_FALSE(back.profileName.has_value());
    EXPECT_FALSE(back.kmsEncryption.has_value());
    EXPECT_FALSE(back.rcloneRemoteName.has_value());
    EXPECT_FALSE(back.storageUsageCurrentBytes.has_value());
}

TEST(StorageProfileJson, UnsetProfileHasOnlyTheRequiredKeysAndReadsBackWithTlsAnd443)
{
    const StorageProfile profile(
        QStringLiteral("b"), QStringLiteral("k"), QStringLiteral("s"), QStringLiteral("e"));
    EXPECT_EQ(
        profileToJsonText(profile), R"({"bucketName":"b","keyId":"k","applicationKey":"s","endpoint":"e"})");
    const StorageProfile back = StorageProfile::fromJson(profile.toJson());
    // Reading fills in TLS and port 443 when the keys are absent, so this round trip does not give
    // back an equal profile. Clearing just those two fields must restore equality, which proves
    // that nothing else was filled in.
    EXPECT_EQ(back.useSSL, true);
    EXPECT_EQ(back.port, 443);
    EXPECT_EQ(back.copyWith(ProfileChanges()
                                .set(&StorageProfile::useSSL, std::nullopt)
                                .set(&StorageProfile::port, std::nullopt)),
        profile);
}

TEST(StorageProfileJson, NullReadsAsUnsetAndUnknownKeysAreIgnored)
{
    const Json json = Json::parse(R"({"bucketName":"b","keyId":"k","applicationKey":"s","endpoint":"e",
        "useSSL":null,"port":null,"region":null,"rcloneDataKey":null,"replicationExpiry":null,"somethingNew":[1,2]})");
    const StorageProfile profile = StorageProfile::fromJson(json);
    // An explicit null acts like an absent key, so these two fields get their defaults here too.
    EXPECT_EQ(profile.useSSL, true);
    EXPECT_EQ(profile.port, 443);
    EXPECT_FALSE(profile.region.has_value());
    EXPECT_FALSE(profile.rcloneDataKey.has_value());
    EXPECT_FALSE(profile.replicationExpiry.has_value());
}

TEST(StorageProfileJson, ByteFieldsAreStandardBase64)
{
    StorageProfile profile(
        QStringLiteral("b"), QStringLiteral("k"), QStringLiteral("s"), QStringLiteral("e"));
    // 0xfb three times is 111110 111111 101111 111011 in groups of six bits, which are the indexes
    // 62, 63, 47 and 59, or "+/v7". The URL-safe alphabet would give "-_v7" instead.
    profile.rcloneDerivedKey = QByteArray(80, char(0xfb));
    profile.rcloneNameTweak = QByteArray(16, char(0xff));
    const Json json = profile.toJson();
    const std::string derived = json.at("rcloneDerivedKey");
    const std::string tweak = json.at("rcloneNameTweak");
    // 80 bytes are 26 groups of three plus two left over, so 27 * 4 = 108 characters with one "="
    // of padding.
    EXPECT_EQ(derived.size(), 108u);
    EXPECT_TRUE(derived.ends_with("=") && !derived.ends_with("=="));
    EXPECT_TRUE(derived.starts_with("+/v7")) << derived;
    // 16 bytes are five groups of three plus one left over, so 6 * 4 = 24 characters ending in
    // "==".
    EXPECT_EQ(tweak.size(), 24u);
    EXPECT_TRUE(tweak.ends_with("=="));
    EXPECT_NE(tweak.find('/'), std::string::npos);
}

TEST(StorageProfileJson, BadValuesFailTheRead)
{
    // Each case breaks one thing in an otherwise readable profile, apart from the last, which is
    // not an object at all. The name is printed on failure, since the JSON texts look alike.
    struct Case
    {
        const char *name;
        const char *json;
    };
    // Types are not converted: "443", 443.0 and 1e300 are all refused as a port, and so is 1 as a
    // flag. The port 18446744073709551615 is 2^64 - 1, which parses as an unsigned number but does
    // not fit a signed 64-bit one.
    const Case cases[] = {
        { "missing bucket", R"({"keyId":"k","applicationKey":"s","endpoint":"e"})" },
        { "null key id", R"({"bucketName":"b","keyId":null,"applicationKey":"s","endpoint":"e"})" },
        { "numeric secret", R"({"bucketName":"b","keyId":"k","applicationKey":5,"endpoint":"e"})" },
        { "text port", R"({"bucketName":"b","keyId":"k","applicationKey":"s","endpoint":"e","port":"443"})" },
        { "fractional port",
            R"({"bucketName":"b","keyId":"k","applicationKey":"s","endpoint":"e","port":443.0})" },
        { "port beyond 64 bits",
            R"({"bucketName":"b","keyId":"k","applicationKey":"s","endpoint":"e","port":18446744073709551615})" },
        { "flag as text",
            R"({"bucketName":"b","keyId":"k","applicationKey":"s","endpoint":"e","useSSL":"true"})" },
        { "flag as number",
            R"({"bucketName":"b","keyId":"k","applicationKey":"s","endpoint":"e","nativeMount":1})" },
        { "text as number",
            R"({"bucketName":"b","keyId":"k","applicationKey":"s","endpoint":"e","region":1})" },
        { "bad base64",
            R"({"bucketName":"b","keyId":"k","applicationKey":"s","endpoint":"e","rcloneDataKey":"no*base64"})" },
        { "bytes as number",
            R"({"bucketName":"b","keyId":"k","applicationKey":"s","endpoint":"e","rcloneNameKey":3})" },
        { "bad date",
            R"({"bucketName":"b","keyId":"k","applicationKey":"s","endpoint":"e","replicationExpiry":"tomorrow"})" },
        { "impossible date",
            R"({"bucketName":"b","keyId":"k","applicationKey":"s","endpoint":"e","replicationExpiry":"2025-02-30T00:00:00Z"})" },
        { "six-digit year",
            R"({"bucketName":"b","keyId":"k","applicationKey":"s","endpoint":"e","replicationExpiry":"+999999-12-31T23:59:59Z"})" },
        { "six-digit local year",
            R"({"bucketName":"b","keyId":"k","applicationKey":"s","endpoint":"e","replicationExpiry":"-999999-01-01T00:00:00"})" },
        { "port as 1e300", R"({"bucketName":"b","keyId":"k","applicationKey":"s","endpoint":"e","port":1e300})" },
        { "array", R"([1])" },
    };
    // Only ProfileError passes, so exceptions of the JSON library must not escape from fromJson.
    for (const Case &c : cases)
        EXPECT_THROW(StorageProfile::fromJson(Json::parse(c.json)), ProfileError) << c.name;
    // The syntax error arises in the text function, which has to report it as a ProfileError too.
    EXPECT_THROW(profileFromJsonText("{not json"), ProfileError);
}

TEST(StorageProfileJson, ErrorsNameTheKeyNotTheValue)
{
    try {
        StorageProfile::fromJson(Json::parse(
            R"({"bucketName":"b","keyId":"k","applicationKey":"s","endpoint":"e","encryptionKey":123456789})"));
        FAIL() << "read should fail";
    } catch (const ProfileError &error) {
        // The message must help to find the broken key, but encryptionKey holds a secret, so its
        // value must not end up in a message that may be shown or logged.
        EXPECT_TRUE(error.message().contains(QLatin1String("encryptionKey")));
        EXPECT_FALSE(error.message().contains(QLatin1String("123456789")));
    }
}

TEST(StorageProfileJson, ExportFormHasItsOwn31KeysInOrder)
{
    const Json json = everyFieldSet().toExportJson();
    // Both the set of keys and their order are fixed, and the order differs from toJson, for
    // example with region directly after endpoint. Left out are, among others, the managed
    // account, the usage figures, the access token and the derived rclone keys.
    const std::vector<std::string> expected = {
        "profileName",
        "bucketName",
        "keyId",
        "applicationKey",
        "endpoint",
        "region",
        "host",
        "port",
        "useSSL",
        "encryptionKey",
        "filepathEncryptionEnabled",
        "v2CipherEnabled",
        "storageClass",
        "autouploadPath",
        "customDomain",
        "kmsEncryption",
        "supportVersioning",
        "md5VerificationEnabled",
        "multipartUploadEnabled",
        "multipartConcurrentPartUploads",
        "multipartPartSize",
        "multipartStartThreshold",
        "concurrentUploadTransfers",
        "headSkipSameFilesEnabled",
        "crossDeviceSyncEnabled",
        "uploadTimeoutMsec",
        "downloadTimeoutMsec",
        "thumbnailsGenerationEnabled",
        "thumbnailRemoteSave",
        "nativeMount",
        "mountUseServerTime",
    };
    EXPECT_EQ(keysOf(json), expected);
    // Zero and false are values, so the export keeps them.
    EXPECT_EQ(json.at("port"), 0);
    EXPECT_EQ(json.at("kmsEncryption"), false);
}

TEST(StorageProfileJson, ExportFormLeavesUnsetOutAndKeepsEmptyTexts)
{
    const Json json
        = newRcloneRemoteProfile(QStringLiteral("gdrive"), QStringLiteral("drive")).toExportJson();
    // The remote's name and type are set but have no place in the export form, so only the four
    // required texts remain, all empty.
    EXPECT_EQ(json.dump(), R"({"bucketName":"","keyId":"","applicationKey":"","endpoint":""})");
}

namespace {

// Sets the process's time zone for one test and puts the old one back.
class LocalZone
{
public:
    // Both members are read before TZ is changed. The tzset call then makes the C library take up
    // the new zone.
    explicit LocalZone(const char *zone)
        : m_had(qEnvironmentVariableIsSet("TZ"))
        , m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        ::tzset();
    }
    ~LocalZone()
    {
        // An unset TZ and an empty one mean different things, and qgetenv returns an empty array
        // for both, so m_had decides whether to restore or to remove the variable.
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        ::tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

} // namespace

TEST(IsoDateTime, WritesMillisecondsAndMicrosecondsOnlyWhenSet)
{
    struct Case
    {
        const char *in;
        const char *out;
    };
    // Local texts stay local, offsets become UTC; the zone is set here, not by the runner.
    const LocalZone berlin("Europe/Berlin");
    // The fraction is written with three digits, or six when there are microseconds, and a seventh
    // digit is cut off, not rounded. An offset is subtracted to reach UTC: 10:15:30 at -0230
    // becomes 12:45:30Z. The 1969 case is one microsecond before the epoch, where division towards
    // zero would give the wrong second.
    const Case cases[] = {
        { "2025-03-01T10:15:30Z", "2025-03-01T10:15:30.000Z" },
        { "2025-03-01T10:15:30.5Z", "2025-03-01T10:15:30.500Z" },
        { "2025-03-01T10:15:30.000001Z", "2025-03-01T10:15:30.000001Z" },
        { "2025-03-01T10:15:30.1234567Z", "2025-03-01T10:15:30.123456Z" },
        { "2025-03-01T10:15:30+01:00", "2025-03-01T09:15:30.000Z" },
        { "2025-03-01 10:15:30-0230", "2025-03-01T12:45:30.000Z" },
        { "2025-03-01T10:15:30.250", "2025-03-01T10:15:30.250" },
        { "2025-07-01T23:59:59.999999", "2025-07-01T23:59:59.999999" },
        { "1969-12-31T23:59:59.999999Z", "1969-12-31T23:59:59.999999Z" },
        { "2025-03-01", "2025-03-01T00:00:00.000" },
    };
    for (const Case &c : cases) {
        const auto parsed = IsoDateTime::parse(QString::fromLatin1(c.in));
        // Stops here on a failed parse, since the next lines dereference the optional.
        ASSERT_TRUE(parsed.has_value()) << c.in;
        EXPECT_EQ(parsed->toIsoString().toStdString(), c.out) << c.in;
        // The written form must parse back to an equal value, including whether it is local or
        // UTC.
        EXPECT_EQ(IsoDateTime::parse(parsed->toIsoString()), parsed) << c.in;
    }
    // A local summer time in Berlin is two hours ahead of UTC.
    EXPECT_EQ(IsoDateTime::parse(QStringLiteral("2025-07-01T12:00:00"))->microsecondsSinceEpoch(),
        IsoDateTime::parse(QStringLiteral("2025-07-01T10:00:00Z"))->microsecondsSinceEpoch());
}
