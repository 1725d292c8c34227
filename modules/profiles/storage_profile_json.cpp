// The stored and the export JSON forms of StorageProfile.
#include "profiles/profile_error.h"
#include "profiles/storage_profile.h"

#include <array>
#include <limits>
#include <variant>

namespace halvane {

namespace {

using Json = nlohmann::ordered_json;

using Member = std::variant<QString StorageProfile::*, std::optional<QString> StorageProfile::*,
    std::optional<bool> StorageProfile::*, std::optional<qint64> StorageProfile::*,
    std::optional<QByteArray> StorageProfile::*, std::optional<IsoDateTime> StorageProfile::*>;

// Ties a JSON key to the member it fills, so one table drives both writing and reading. A new
// member of StorageProfile is not stored until it has a row in kFields.
struct Field
{
    const char *key;
    // The pointer's type also selects the JSON conversion and the type check, in fieldValue() and
    // readField().
    Member member;
};

using P = StorageProfile;

// The stored order; toJson writes the keys in exactly this order.
const std::array<Field, 53> kFields { {
    { "profileName", &P::profileName },
    { "bucketName", &P::bucketName },
    { "keyId", &P::keyId },
    { "applicationKey", &P::applicationKey },
    { "endpoint", &P::endpoint },
    { "useSSL", &P::useSSL },
    { "port", &P::port },
    { "host", &P::host },
    { "region", &P::region },
    { "encryptionKey", &P::encryptionKey },
    { "rcloneDerivedKey", &P::rcloneDerivedKey },
    { "rcloneDataKey", &P::rcloneDataKey },
    { "rcloneNameKey", &P::rcloneNameKey },
    { "rcloneNameTweak", &P::rcloneNameTweak },
    { "filepathEncryptionEnabled", &P::filepathEncryptionEnabled },
    { "v2CipherEnabled", &P::v2CipherEnabled },
    { "storageClass", &P::storageClass },
    { "autouploadPath", &P::autouploadPath },
    { "customDomain", &P::customDomain },
    { "kmsEncryption", &P::kmsEncryption },
    { "etagValidationWorks", &P::etagValidationWorks },
    { "softDeleteEnabled", &P::softDeleteEnabled },
    { "supportVersioning", &P::supportVersioning },
    { "md5VerificationEnabled", &P::md5VerificationEnabled },
    { "multipartUploadEnabled", &P::multipartUploadEnabled },
    { "multipartConcurrentPartUploads", &P::multipartConcurrentPartUploads },
    { "multipartPartSize", &P::multipartPartSize },
    { "multipartStartThreshold", &P::multipartStartThreshold },
    { "concurrentUploadTransfers", &P::concurrentUploadTransfers },
    { "headSkipSameFilesEnabled", &P::headSkipSameFilesEnabled },
    { "crossDeviceSyncEnabled", &P::crossDeviceSyncEnabled },
    { "managedUserId", &P::managedUserId },
    { "managedUserEmail", &P::managedUserEmail },
    { "totpFactorId", &P::totpFactorId },
    { "supabaseAccessToken", &P::supabaseAccessToken },
    { "managedQuotaBytes", &P::managedQuotaBytes },
    { "storageUsageFetchTimestamp", &P::storageUsageFetchTimestamp },
    { "storageUsageCurrentBytes", &P::storageUsageCurrentBytes },
    { "storageUsageVersionedBytes", &P::storageUsageVersionedBytes },
    { "storageUsageDeletedBytes", &P::storageUsageDeletedBytes },
    { "storageUsageTotalFiles", &P::storageUsageTotalFiles },
    { "storageUsageTotalVersions", &P::storageUsageTotalVersions },
    { "storageUsageTotalDeleted", &P::storageUsageTotalDeleted },
    { "uploadTimeoutMsec", &P::uploadTimeoutMsec },
    { "downloadTimeoutMsec", &P::downloadTimeoutMsec },
    { "rcloneRemoteName", &P::rcloneRemoteName },
    { "rcloneRemoteType", &P::rcloneRemoteType },
    { "thumbnailsGenerationEnabled", &P::thumbnailsGenerationEnabled },
    { "thumbnailRemoteSave", &P::thumbnailRemoteSave },
    { "nativeMount", &P::nativeMount },
    { "mountUseServerTime", &P::mountUseServerTime },
    { "replicationName", &P::replicationName },
    { "replicationExpiry", &P::replicationExpiry },
} };

// The order of an export, which differs from the stored one: "region" comes before "host", and
// "port" before "useSSL". Each name must also be a key in kFields, because fieldNamed() has no way
// to report a miss.
const std::array<const char *, 31> kExportKeys { {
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
} };

std::string utf8(const QString &text)
{
    return text.toStdString();
}

QString fromUtf8(const std::string &text)
{
    return QString::fromStdString(text);
}

// Joins several lambdas into one callable, so that std::visit picks the one matching the member
// pointer's type. There is no catch-all, so a type added to Member without its own lambda fails to
// compile.
template <class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};
// Deduces the base types from the lambdas in the braces, as their types cannot be written out.
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// The JSON value of one field, or null when the field is unset.
Json fieldValue(const StorageProfile &profile, const Member &member)
{
    // Each lambda has to return the same type for std::visit, hence the explicit Json() for null.
    // A required text has no unset state and gives a string even when empty.
    return std::visit(
        Overloaded {
            [&](QString P::*m) { return Json(utf8(profile.*m)); },
            [&](std::optional<QString> P::*m) { return profile.*m ? Json(utf8(*(profile.*m))) : Json(); },
            [&](std::optional<bool> P::*m) { return profile.*m ? Json(*(profile.*m)) : Json(); },
            [&](std::optional<qint64> P::*m) {
                return profile.*m ? Json(std::int64_t(*(profile.*m))) : Json();
            },
            [&](std::optional<QByteArray> P::*m) {
                // JSON strings hold text, not raw bytes, so keys are written as base64: the bytes
                // 1 and 2 become "AQI=".
                return profile.*m ? Json((profile.*m)->toBase64().toStdString()) : Json();
            },
            [&](std::optional<IsoDateTime> P::*m) {
                return profile.*m ? Json(utf8((profile.*m)->toIsoString())) : Json();
            },
        },
        member);
}

// Never returns, so the code after a failed check can use the value without a further test. The
// message holds the key and the problem but not the value, as in: Invalid storage profile: "port"
// must be an integer.
[[noreturn]] void fail(const char *key, const char *problem)
{
    throw ProfileError(QStringLiteral("Invalid storage profile: \"%1\" %2")
                           .arg(QString::fromLatin1(key), QString::fromLatin1(problem)));
}

// Returns a reference into the JSON value, without a copy; it is valid only while that value lives
// and is unchanged.
const std::string &textOf(const Json &value, const char *key)
{
    if (!value.is_string())
        fail(key, "must be a text");
    return value.get_ref<const std::string &>();
}

// Fills one member, or leaves it as it is when the key is absent. It never clears a member, so the
// caller has to start from a fresh profile.
void readField(StorageProfile &profile, const Json &json, const Field &field)
{
    const auto it = json.find(field.key);
    // An explicit null counts as absent: it leaves an optional field unset and makes a required
    // text fail.
    const bool present = it != json.end() && !it->is_null();
    std::visit(Overloaded {
                   [&](QString P::*m) {
                       // Only absence fails here. An empty string passes, which the profile of an
                       // rclone remote needs, since its four S3 texts are empty.
                       if (!present)
                           fail(field.key, "is required");
                       profile.*m = fromUtf8(textOf(*it, field.key));
                   },
                   [&](std::optional<QString> P::*m) {
                       if (present)
                           profile.*m = fromUtf8(textOf(*it, field.key));
                   },
                   [&](std::optional<bool> P::*m) {
                       if (!present)
                           return;
                       // No conversion is attempted, so 1 or "true" is refused.
                       if (!it->is_boolean())
                           fail(field.key, "must be true or false");
                       profile.*m = it->get<bool>();
                   },
                   [&](std::optional<qint64> P::*m) {
                       if (!present)
                           return;
                       // The parser stores non-negative numbers as unsigned, and
                       // is_number_integer() is true for those as well, so this test must come
                       // first for the range check to be reached.
                       if (it->is_number_unsigned()) {
                           const auto value = it->get<std::uint64_t>();
                           // The largest accepted value is 9223372036854775807; one more would not
                           // fit and would turn negative in the cast below.
                           if (value > std::uint64_t(std::numeric_limits<qint64>::max()))
                               fail(field.key, "is out of range");
                           profile.*m = qint64(value);
                       } else if (it->is_number_integer()) {
                           profile.*m = it->get<std::int64_t>();
                       } else {
                           // Also reached by 443.0 and by integers too large for 64 bits, since
                           // the parser holds both as floating-point numbers.
                           fail(field.key, "must be an integer");
                       }
                   },
                   [&](std::optional<QByteArray> P::*m) {
                       if (!present)
                           return;
                       const std::string &text = textOf(*it, field.key);
                       // Without the abort flag Qt skips illegal characters and returns the wrong
                       // bytes without an error. An empty string decodes to an empty array, which
                       // leaves the field set rather than unset.
                       auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                           QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
                       if (!decoded)
                           fail(field.key, "is not valid base64");
                       profile.*m = *decoded;
                   },
                   [&](std::optional<IsoDateTime> P::*m) {
                       if (!present)
                           return;
                       const auto parsed = IsoDateTime::parse(fromUtf8(textOf(*it, field.key)));
                       if (!parsed)
                           fail(field.key, "is not an ISO 8601 date-time");
                       profile.*m = *parsed;
                   },
               },
        field.member);
}

// Compares the characters, not the pointers, since equal literals in the two tables need not share
// an address. The scan is linear, which is fine for a table this small.
const Field &fieldNamed(const char *key)
{
    for (const Field &field : kFields) {
        if (qstrcmp(field.key, key) == 0)
            return field;
    }
    // Reaching this is undefined behaviour, not an error that can be caught, so a misspelt entry
    // in kExportKeys must not get this far.
    Q_UNREACHABLE();
}

} // namespace

Json StorageProfile::toJson() const
{
    Json json = Json::object();
    for (const Field &field : kFields) {
        Json value = fieldValue(*this, field.member);
        // Unset fields are left out instead of written as null. The four required texts are always
        // written, even when empty, so fromJson() accepts the result.
        if (!value.is_null())
            json[field.key] = std::move(value);
    }
    return json;
}

Json StorageProfile::toExportJson() const
{
    Json json = Json::object();
    for (const char *key : kExportKeys) {
        // Looks the member up by name, so an export converts values exactly as the stored form
        // does.
        Json value = fieldValue(*this, fieldNamed(key).member);
        if (!value.is_null())
            json[key] = std::move(value);
    }
    return json;
}

StorageProfile StorageProfile::fromJson(const Json &json)
{
    if (!json.is_object())
        throw ProfileError(QStringLiteral("Invalid storage profile: not a JSON object"));
    // Filled locally, so a field that fails partway through throws without handing out a half-read
    // profile.
    StorageProfile profile;
    for (const Field &field : kFields)
        readField(profile, json, field);
    // Set after the loop, so a stored false is kept and only a missing value becomes true. A
    // profile with useSSL or port unset therefore does not compare equal after a trip through
    // toJson() and back.
    if (!profile.useSSL)
        profile.useSSL = true;
    if (!profile.port)
        profile.port = 443;
    return profile;
}

QByteArray profileToJsonText(const StorageProfile &profile)
{
    // An indent of -1 gives a single line, and false keeps non-ASCII characters unescaped. The
    // replace handler substitutes invalid UTF-8, where the default would throw.
    return QByteArray::fromStdString(profile.toJson().dump(-1, ' ', false, Json::error_handler_t::replace));
}

StorageProfile profileFromJsonText(const QByteArray &text)
{
    // With exceptions off, bad text gives a discarded value, so the caller gets a ProfileError
    // rather than the library's own exception. Valid JSON that is not an object, such as "[]",
    // passes here and is refused by fromJson().
    const Json json = Json::parse(text.toStdString(), nullptr, false);
    if (json.is_discarded())
        throw ProfileError(QStringLiteral("Invalid storage profile: not valid JSON"));
    return StorageProfile::fromJson(json);
}

} // namespace halvane
