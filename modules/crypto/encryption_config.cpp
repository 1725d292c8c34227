/*
 * Saves and loads a profile's encryption settings as JSON and works out the keys the ciphers need.
 * The name key, name tweak and data key each prefer their own stored override and otherwise take a
 * slice of the 80-byte key material. That material is the stored copy or, for names only, can be
 * derived from the password through the shared cache. Derivation is kept off the UI thread:
 * callers there start the asynchronous variant first. Stored lengths are checked when a key is
 * asked for, not when the JSON is loaded.
 */
#include "crypto/encryption_config.h"

#include "crypto/crypto_error.h"
#include "crypto/encodings.h"
#include "crypto/key_material.h"
#include "crypto/key_material_cache.h"

#include <QCoreApplication>
#include <QThread>

#include <nlohmann/json.hpp>

namespace halvane {

namespace {

using OrderedJson = nlohmann::ordered_json;

bool onUiThread()
{
    // Without an application object this is false, so a synchronous derivation is then allowed.
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QByteArray checkedLength(const QByteArray &bytes, qsizetype expected, const char *field)
{
    // The error names the field and both lengths but not the bytes, which are key material.
    if (bytes.size() != expected)
        throw CryptoError(CryptoError::Kind::Format,
            QStringLiteral("Stored %1 must be %2 bytes, is %3")
                .arg(QLatin1String(field))
                .arg(expected)
                .arg(bytes.size()));
    return bytes;
}

QByteArray passwordBytesOf(const EncryptionConfig &config)
{
    return decodeBase64Strict(config.masterEncryptionKey);
}

std::string base64Of(const QByteArray &bytes)
{
    return bytes.toBase64().toStdString();
}

} // namespace

QByteArray EncryptionConfig::toJson() const
{
    // The ordered variant keeps keys in insertion order; nlohmann's default type would sort them
    // by name.
    OrderedJson json;
    json["masterEncryptionKey"] = masterEncryptionKey.toStdString();
    json["filepathEncryptionEnabled"] = filepathEncryptionEnabled;
    json["v2CipherEnabled"] = v2CipherEnabled;
    if (rcloneDerivedKey)
        json["rcloneDerivedKey"] = base64Of(*rcloneDerivedKey);
    if (rcloneDataKey)
        json["rcloneDataKey"] = base64Of(*rcloneDataKey);
    if (rcloneNameKey)
        json["rcloneNameKey"] = base64Of(*rcloneNameKey);
    if (rcloneNameTweak)
        json["rcloneNameTweak"] = base64Of(*rcloneNameTweak);
    return QByteArray::fromStdString(json.dump());
}

EncryptionConfig EncryptionConfig::fromJson(const QByteArray &text)
{
    // With exceptions turned off, malformed text yields a discarded value, which is not an object,
    // so the one check below covers both cases.
    const OrderedJson json = OrderedJson::parse(text.toStdString(), nullptr, false);
    if (!json.is_object())
        throw CryptoError(
            CryptoError::Kind::Format, QStringLiteral("Encryption settings are not a JSON object"));
    EncryptionConfig config;
    const auto textOf = [&](const char *key) -> std::optional<QString> {
        const auto it = json.find(key);
        // Absent and null both mean not set; a value of another type is an error.
        if (it == json.end() || it->is_null())
            return std::nullopt;
        if (!it->is_string())
            throw CryptoError(
                CryptoError::Kind::Format, QStringLiteral("%1 must be text").arg(QLatin1String(key)));
        return QString::fromStdString(it->get<std::string>());
    };
    const auto flagOf = [&](const char *key) {
        const auto it = json.find(key);
        // Flags are lenient, unlike text fields: a missing or non-boolean value, such as the text
        // "true", reads as false.
        return it != json.end() && it->is_boolean() && it->get<bool>();
    };
    const auto bytesOf = [&](const char *key) -> std::optional<QByteArray> {
        if (const auto value = textOf(key))
            return decodeBase64Strict(*value);
        return std::nullopt;
    };
    config.masterEncryptionKey = textOf("masterEncryptionKey").value_or(QString());
    config.filepathEncryptionEnabled = flagOf("filepathEncryptionEnabled");
    config.v2CipherEnabled = flagOf("v2CipherEnabled");
    config.rcloneDerivedKey = bytesOf("rcloneDerivedKey");
    config.rcloneDataKey = bytesOf("rcloneDataKey");
    config.rcloneNameKey = bytesOf("rcloneNameKey");
    config.rcloneNameTweak = bytesOf("rcloneNameTweak");
    return config;
}

QByteArray derivedKeyOf(const EncryptionConfig &config)
{
    if (config.rcloneDerivedKey)
        return checkedLength(*config.rcloneDerivedKey, kKeyMaterialSize, "rcloneDerivedKey");
    const QByteArray password = passwordBytesOf(config);
    // The cache is asked before the thread check, so the UI thread does get a key that has already
    // been derived.
    if (const auto hit = KeyMaterialCache::instance().cached(password))
        return *hit;
    if (onUiThread())
        throw CryptoError(CryptoError::Kind::State,
            QStringLiteral("The encryption keys are not ready yet; derive them in the background first"));
    // result() blocks until the derivation has finished and rethrows its failure.
    return KeyMaterialCache::instance().derive(password).result();
}

QFuture<QByteArray> derivedKeyOfAsync(const EncryptionConfig &config)
{
    try {
        if (config.rcloneDerivedKey)
            return QtFuture::makeReadyFuture(
                checkedLength(*config.rcloneDerivedKey, kKeyMaterialSize, "rcloneDerivedKey"));
        return KeyMaterialCache::instance().derive(passwordBytesOf(config));
    } catch (const CryptoError &error) {
        // Bad base64 or a wrong stored length is reported through the future, so callers handle
        // one error path. It is created as started and must be reported finished, or a waiter
        // would never wake.
        QFutureInterface<QByteArray> failed(QFutureInterfaceBase::Started);
        failed.reportException(error);
        failed.reportFinished();
        return failed.future();
    }
}

QByteArray nameKey(const EncryptionConfig &config)
{
    if (config.rcloneNameKey)
        return checkedLength(*config.rcloneNameKey, kNameKeySize, "rcloneNameKey");
    // The material is laid out as data key in bytes 0 to 31, name key in 32 to 63 and tweak in 64
    // to 79.
    return derivedKeyOf(config).mid(32, kNameKeySize);
}

QByteArray nameTweak(const EncryptionConfig &config)
{
    if (config.rcloneNameTweak)
        return checkedLength(*config.rcloneNameTweak, kNameTweakSize, "rcloneNameTweak");
    return derivedKeyOf(config).mid(64, kNameTweakSize);
}

QByteArray dataKeyOf(const EncryptionConfig &config)
{
    if (config.rcloneDataKey)
        return checkedLength(*config.rcloneDataKey, kDataKeySize, "rcloneDataKey");
    // The password is not consulted, so a config that holds only masterEncryptionKey ends here
    // even if its material is cached.
    if (!config.rcloneDerivedKey)
        throw CryptoError(
            CryptoError::Kind::State, QStringLiteral("The encrypted profile has no stored key material"));
    // The full 80 bytes are required although the data key uses only the first 32.
    return contentDataKey(checkedLength(*config.rcloneDerivedKey, kKeyMaterialSize, "rcloneDerivedKey"));
}

QFuture<EncryptionPasswordFields> encryptionPasswordFields(const QString &password)
{
    // Refused through the future rather than by a throw at the call, as in derivedKeyOfAsync.
    if (password.isEmpty()) {
        QFutureInterface<EncryptionPasswordFields> failed(QFutureInterfaceBase::Started);
        failed.reportException(CryptoError(
            CryptoError::Kind::Argument, QStringLiteral("The encryption password must not be empty")));
        failed.reportFinished();
        return failed.future();
    }
    const QByteArray bytes = password.toUtf8();
    // For "abc" the text is "YWJj", which decodes to the same three bytes that derivedKeyOf would
    // later pass to the cache.
    const QString encryptionKey = QString::fromLatin1(bytes.toBase64());
    // The stored key is derived from the base64 text decoded again, exactly as it is read back.
    return KeyMaterialCache::instance()
        .derive(QByteArray::fromBase64(encryptionKey.toLatin1()))
        .then([encryptionKey](const QByteArray &material) {
            return EncryptionPasswordFields { encryptionKey, material };
        });
}

} // namespace halvane
