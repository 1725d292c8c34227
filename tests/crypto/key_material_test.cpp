/*
 * Follows a password to the keys used for contents and names. Scrypt turns it into 80 bytes of
 * material, a cache keeps concurrent callers from repeating that slow step, and EncryptionConfig
 * hands out slices of the material unless it stores the keys itself. On the UI thread a config can
 * use material that is already prepared but does not derive it. KeyMaterialCache::instance() lives
 * as long as the process, so tests that expect a miss need it cleared or a password nobody derived
 * before.
 */
#include "crypto/crypto_error.h"
#include "crypto/encryption_config.h"
#include "crypto/key_material.h"
#include "crypto/key_material_cache.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <thread>

using namespace halvane;

namespace {

// Blocks without running an event loop, so the future must be able to finish without this thread.
// An exception stored in the future is rethrown here, which the EXPECT_THROW checks below rely on.
template <typename T> T waitFor(QFuture<T> future)
{
    future.waitForFinished();
    return future.result();
}

} // namespace

TEST(KeyMaterial, ScryptMatchesRfc7914Vectors)
{
    struct Case
    {
        const char *password, *salt;
        quint64 n, r, p;
        const char *expected;
    };
    // Scrypt needs about 128 · n · r bytes of memory, so the last row takes 128 · 16384 · 8 = 16
    // MiB. The first row covers an empty password and salt.
    const Case cases[] = {
        { "", "", 16, 1, 1,
            "77d6576238657b203b19ca42c18a0497f16b4844e3074ae8dfdffa3fede21442"
            "fcd0069ded0948f8326a753a0fc81f17e8d3e0fb2e0d3628cf35e20c38d18906" },
        { "password", "NaCl", 1024, 8, 16,
            "fdbabe1c9d3472007856e7190d01e9fe7c6ad7cbc8237830e77376634b373162"
            "2eaf30d92e22a3886ff109279d9830dac727afb94a83ee6d8360cbdfa2cc0640" },
        { "pleaseletmein", "SodiumChloride", 16384, 8, 1,
            "7023bdcb3afd7348461c06cd81fd38ebfda8fbba904f8e3ea9b543f6545da1f2"
            "d5432955613f0fcf62d49705242a9af9e61e85dc0d651e40dfcf017b45575887" },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(scrypt(QByteArray(c.password), QByteArray(c.salt), c.n, c.r, c.p, 64).toHex(),
            QByteArray(c.expected))
            << c.password;
    }
}

TEST(KeyMaterial, DerivationIsScryptOverTheDefaultSalt)
{
    // Salt and cost parameters are part of the format: changing any of them gives other keys, and
    // data encrypted before would no longer open.
    EXPECT_EQ(defaultCryptSalt().toHex(), QByteArray("a80df43a8fbd0308a7cab83e581f86b1"));
    const QByteArray material = deriveRcloneKeyMaterial("secret");
    ASSERT_EQ(material.size(), 80);
    // 80 bytes are a 32-byte data key, a 32-byte name key and a 16-byte name tweak, in that order.
    EXPECT_EQ(material, scrypt("secret", defaultCryptSalt(), 16384, 8, 1, 80));
    EXPECT_EQ(contentDataKey(material), material.left(32));
}

TEST(KeyMaterial, EmptyPasswordGivesZeros)
{
    // The length stays 80 even here, so slicing the material still works. Refusing an empty
    // password is the job of encryptionPasswordFields.
    EXPECT_EQ(deriveRcloneKeyMaterial({}), QByteArray(80, '\0'));
}

TEST(KeyMaterial, CacheDerivesEachPasswordOnce)
{
    KeyMaterialCache cache;
    const QByteArray password = "once only";
    // Four pool tasks ask for the same password at once. They hold the cache by reference, so the
    // loop that waits for them must finish before the cache goes out of scope.
    QList<QFuture<QByteArray>> futures;
    for (int i = 0; i < 4; ++i)
        futures.append(QtConcurrent::run([&cache, password] { return cache.derive(password).result(); }));
    const QByteArray expected = deriveRcloneKeyMaterial(password);
    for (auto &future : futures)
        EXPECT_EQ(waitFor(future), expected);
    EXPECT_EQ(waitFor(cache.derive(password)), expected);
    // Five calls to derive(), four racing and one after the result was there, count as one
    // derivation. The expected value was computed outside the cache and adds nothing.
    EXPECT_EQ(cache.derivationCount(), 1);
    EXPECT_EQ(cache.cached(password), std::optional<QByteArray>(expected));
    EXPECT_FALSE(cache.cached("another").has_value());
}

namespace {

// The config holds the base64 of the password bytes, not the text itself: "pw" is stored as
// "cHc=".
EncryptionConfig configWithPassword(const QByteArray &password)
{
    EncryptionConfig config;
    config.masterEncryptionKey = QString::fromLatin1(password.toBase64());
    return config;
}

} // namespace

TEST(EncryptionConfig, UiThreadNeverDerivesButUsesPreparedMaterial)
{
    // An entry left by an earlier test in this process would turn the expected miss into a hit.
    KeyMaterialCache::instance().clear();
    const EncryptionConfig config = configWithPassword("prepared in the background");
    try {
        nameKey(config);
        // FAIL() records the failure and returns from the test; it throws nothing, so the catch
        // below sees errors from nameKey alone.
        FAIL() << "derived on the UI thread";
    } catch (const CryptoError &error) {
        EXPECT_EQ(error.kind(), CryptoError::Kind::State);
    }
    // The asynchronous call leaves its result where the next two calls find it, so the same thread
    // that was refused above now gets its keys.
    const QByteArray material = waitFor(derivedKeyOfAsync(config));
    EXPECT_EQ(material, deriveRcloneKeyMaterial("prepared in the background"));
    EXPECT_EQ(nameKey(config), material.mid(32, 32));
    EXPECT_EQ(nameTweak(config), material.mid(64, 16));
    // A worker derives on a miss by itself.
    const EncryptionConfig other = configWithPassword("worker");
    QByteArray onWorker;
    // An exception leaving a std::thread ends the process, so it is caught here; onWorker then
    // stays empty and the comparison after join() fails instead.
    std::thread worker([&] {
        try {
            onWorker = derivedKeyOf(other);
        } catch (const CryptoError &) { }
    });
    worker.join();
    EXPECT_EQ(onWorker, deriveRcloneKeyMaterial("worker"));
}

TEST(EncryptionConfig, StoredKeysWinOverTheDerivedOnes)
{
    // Each slice has its own byte value, so a wrong offset or a swap of two keys shows up in the
    // comparisons.
    const QByteArray material = QByteArray::fromHex(
        QByteArray("11").repeated(32) + QByteArray("22").repeated(32) + QByteArray("33").repeated(16));
    EncryptionConfig config = configWithPassword("ignored while material is stored");
    config.rcloneDerivedKey = material;
    EXPECT_EQ(derivedKeyOf(config), material);
    EXPECT_EQ(dataKeyOf(config), QByteArray(32, '\x11'));
    EXPECT_EQ(nameKey(config), QByteArray(32, '\x22'));
    EXPECT_EQ(nameTweak(config), QByteArray(16, '\x33'));

    // A key stored on its own wins over the stored material, which in turn wins over derivation
    // from the password.
    config.rcloneDataKey = QByteArray(32, 'd');
    config.rcloneNameKey = QByteArray(32, 'n');
    config.rcloneNameTweak = QByteArray(16, 't');
    EXPECT_EQ(dataKeyOf(config), QByteArray(32, 'd'));
    EXPECT_EQ(nameKey(config), QByteArray(32, 'n'));
    EXPECT_EQ(nameTweak(config), QByteArray(16, 't'));
}

TEST(EncryptionConfig, MissingOrMalformedKeysFailClearly)
{
    struct Case
    {
        const char *what;
        EncryptionConfig config;
        CryptoError::Kind kind;
    };
    // "pw" must not be derived by an earlier test, or the cached material would answer and the
    // State error would not come.
    EncryptionConfig noMaterial = configWithPassword("pw");
    EncryptionConfig shortData = noMaterial;
    shortData.rcloneDataKey = QByteArray(31, 'x');
    EncryptionConfig shortMaterial = noMaterial;
    shortMaterial.rcloneDerivedKey = QByteArray(79, 'x');
    // Absent material is a State error, while a stored value of the wrong length, here one byte
    // short, is a Format error.
    const Case cases[] = {
        { "no stored material", noMaterial, CryptoError::Kind::State },
        { "data key of 31 bytes", shortData, CryptoError::Kind::Format },
        { "material of 79 bytes", shortMaterial, CryptoError::Kind::Format },
    };
    for (const Case &c : cases) {
        try {
            dataKeyOf(c.config);
            ADD_FAILURE() << c.what;
        } catch (const CryptoError &error) {
            EXPECT_EQ(error.kind(), c.kind) << c.what;
        }
    }
    EncryptionConfig badBase64;
    badBase64.masterEncryptionKey = QStringLiteral("not base64!");
    EXPECT_THROW(waitFor(derivedKeyOfAsync(badBase64)), CryptoError);
}

TEST(EncryptionConfig, JsonKeepsOrderAndDropsAbsentKeys)
{
    EncryptionConfig config = configWithPassword("pw");
    config.filepathEncryptionEnabled = true;
    // The whole text is compared: both flags are written even when false, and unset optional keys
    // leave no trace, not even a null.
    EXPECT_EQ(config.toJson(),
        QByteArray(
            R"({"masterEncryptionKey":"cHc=","filepathEncryptionEnabled":true,"v2CipherEnabled":false})"));

    config.rcloneDerivedKey = QByteArray(80, '\x01');
    config.rcloneDataKey = QByteArray(32, '\x02');
    config.rcloneNameKey = QByteArray(32, '\x03');
    config.rcloneNameTweak = QByteArray(16, '\x04');
    const QByteArray json = config.toJson();
    const QList<QByteArray> order = { "masterEncryptionKey", "filepathEncryptionEnabled", "v2CipherEnabled",
        "rcloneDerivedKey", "rcloneDataKey", "rcloneNameKey", "rcloneNameTweak" };
    // Starting at -1 lets the first key sit anywhere, while a missing key also yields -1 and fails
    // the comparison.
    qsizetype last = -1;
    for (const QByteArray &key : order) {
        const qsizetype at = json.indexOf('"' + key + '"');
        EXPECT_GT(at, last) << key.constData();
        last = at;
    }
    EXPECT_TRUE(json.contains(QByteArray(16, '\x04').toBase64()));
    EXPECT_EQ(EncryptionConfig::fromJson(json), config);

    const EncryptionConfig flagsAbsent = EncryptionConfig::fromJson(R"({"masterEncryptionKey":"cHc="})");
    EXPECT_FALSE(flagsAbsent.filepathEncryptionEnabled);
    EXPECT_FALSE(flagsAbsent.v2CipherEnabled);
    // A key that is present but not base64 is an error; it is not treated as absent.
    EXPECT_THROW(
        EncryptionConfig::fromJson(R"({"masterEncryptionKey":"cHc=","rcloneDataKey":"%%"})"), CryptoError);
    EXPECT_THROW(EncryptionConfig::fromJson("[1]"), CryptoError);
}

TEST(EncryptionPassword, SettingDerivesFromTheTypedText)
{
    // The outer spaces and the two-byte ä must survive: trimming or another text encoding would
    // derive different keys from the same typed password.
    const EncryptionPasswordFields fields = waitFor(encryptionPasswordFields(QStringLiteral(" pässword ")));
    EXPECT_EQ(fields.encryptionKey, QString::fromLatin1(QStringLiteral(" pässword ").toUtf8().toBase64()));
    EXPECT_EQ(fields.rcloneDerivedKey, deriveRcloneKeyMaterial(QStringLiteral(" pässword ").toUtf8()));
}

TEST(EncryptionPassword, EmptyPasswordIsRefused)
{
    // The call stands outside the try block, so the refusal has to arrive through the future and
    // not as a direct throw.
    QFuture<EncryptionPasswordFields> future = encryptionPasswordFields(QString());
    try {
        future.waitForFinished();
        future.result();
        FAIL() << "an empty password was accepted";
    } catch (const CryptoError &error) {
        EXPECT_EQ(error.kind(), CryptoError::Kind::Argument);
        EXPECT_EQ(error.message(), QStringLiteral("The encryption password must not be empty"));
    }
}
