// rclone's crypt remote as the independent reference: its objects and names open here, ours
// open there, and cryptcheck confirms our V1 objects byte for byte.
#include "content_test_util.h"

#include "crypto/content_decryptor.h"
#include "crypto/content_encryptor.h"
#include "crypto/key_material.h"
#include "crypto/name_cipher.h"
#include "support/test_env.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <future>
#include <vector>

using namespace halvane;
using namespace halvane::test;

namespace {

// The non-ASCII character makes both sides agree on the UTF-8 bytes of the password, not just on
// ASCII.
const QString kPassword = QStringLiteral("correct horse ☃ battery");

// Holds what is needed to call rclone: the binary, a config file of the suite's own and the
// password in the obscured form that rclone expects in a remote definition.
struct Rclone
{
    QString program;
    QString config;
    QString obscured;

    ProcessResult run(QStringList args) const
    {
        args.prepend(config);
        args.prepend(QStringLiteral("--config"));
        return runProcess(program, args);
    }

    // Describes a crypt remote over a local directory in the argument itself, with no config
    // section. The base64 name encoding must match what NameCipher writes. The trailing colon ends
    // the definition, so a path can be appended, as the cat call does. A single quote in dir would
    // end its value early.
    QString remote(const QString &dir) const
    {
        return QStringLiteral(":crypt,remote='%1',password='%2',filename_encoding=base64:")
            .arg(dir, obscured);
    }
};

// Passing false selects the V1 format, the one rclone reads. finish() has to follow the last push,
// because it appends what the encryptor still holds back.
QByteArray encryptV1(const QByteArray &dataKey, const QByteArray &plain)
{
    ContentEncryptor encryptor = ContentEncryptor::create(false, dataKey);
    QByteArray out = encryptor.push(plain);
    encryptor.finish(out);
    return out;
}

QByteArray decryptWhole(const QByteArray &dataKey, const QByteArray &object)
{
    ContentDecryptor decryptor(dataKey);
    QByteArray out = decryptor.push(object);
    decryptor.finish(out);
    return out;
}

// "plain \t encrypted" lines of cryptdecode, in input order.
QList<QPair<QString, QString>> parseCryptdecode(const QByteArray &output)
{
    QList<QPair<QString, QString>> pairs;
    for (const QByteArray &line : output.split('\n')) {
        // The last separator is taken, so a name that contains the same three characters stays
        // whole. Lines without one, such as the empty piece after the final newline, are skipped.
        const qsizetype at = line.lastIndexOf(" \t ");
        if (at >= 0)
            pairs.append({ QString::fromUtf8(line.left(at)), QString::fromUtf8(line.mid(at + 3)) });
    }
    return pairs;
}

// cryptdecode takes at most 10 names per call: runs the batches side by side.
QList<QPair<QString, QString>> cryptdecode(
    const Rclone &rclone, const QString &remote, const QStringList &names, bool reverse)
{
    // The threads use rclone by reference and their own copy of args. Collecting the futures in
    // the order they were started keeps the pairs in input order, whichever process ends first.
    std::vector<std::future<ProcessResult>> runs;
    for (qsizetype at = 0; at < names.size(); at += 10) {
        QStringList args = { QStringLiteral("cryptdecode") };
        if (reverse)
            args << QStringLiteral("--reverse");
        // "--" ends the options; without it a name that starts with '-' would be read as a flag.
        args << QStringLiteral("--") << remote << names.mid(at, 10);
        runs.push_back(std::async(std::launch::async, [&rclone, args] { return rclone.run(args); }));
    }
    QList<QPair<QString, QString>> pairs;
    for (auto &run : runs) {
        const ProcessResult result = run.get();
        // A fatal ASSERT needs a function returning void, so a failed run is only recorded here;
        // the callers check the number of pairs.
        EXPECT_EQ(result.exitCode, 0) << result.err.constData();
        pairs += parseCryptdecode(result.out);
    }
    return pairs;
}

} // namespace

// Prepares one password, its key material and one set of files for the whole suite. The tests
// write to separate directories below s_root, so they do not depend on each other's order.
class RcloneInterop : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_rclone.program = QStandardPaths::findExecutable(QStringLiteral("rclone"));
        // Leaves the shared state empty when rclone is not on the PATH; SetUp() then skips each
        // test.
        if (s_rclone.program.isEmpty())
            return;
        s_root = makeTempDir(QStringLiteral("crypt"));
        s_rclone.config = s_root + QStringLiteral("/rclone.conf");
        // The file must exist before the first run(), which points rclone at it instead of the
        // user's own config.
        writeFile(s_rclone.config, {});
        const ProcessResult obscure = s_rclone.run({ QStringLiteral("obscure"), kPassword });
        ASSERT_EQ(obscure.exitCode, 0) << obscure.err.constData();
        s_rclone.obscured = QString::fromUtf8(obscure.out).trimmed();
        s_material = deriveRcloneKeyMaterial(kPassword.toUtf8());

        // rclone encrypts in blocks of 65536 bytes, so the sizes sit on and beside the borders of
        // one and two blocks. The last is 48 full blocks and 7 bytes; 0 has no data block.
        const qint64 sizes[] = { 0, 1, 65535, 65536, 65537, 131072, 131073, 3 * 1024 * 1024 + 7 };
        for (const qint64 size : sizes)
            s_files.insert(QStringLiteral("f-%1.bin").arg(size), patternBytes(size, unsigned(size) + 3));
        s_files.insert(QStringLiteral("dir ü/sub/.hidden"), "nested file\n");
        for (auto it = s_files.cbegin(); it != s_files.cend(); ++it)
            writeFile(s_root + QStringLiteral("/plain/") + it.key(), it.value());
    }

    void SetUp() override
    {
        if (s_rclone.program.isEmpty())
            GTEST_SKIP() << "rclone is not installed";
    }

    // These three cut the material at the offsets rclone uses: 0, 32 and 64.
    static QByteArray dataKey() { return s_material.left(32); }
    static QByteArray nameKeyBytes() { return s_material.mid(32, 32); }
    static QByteArray tweak() { return s_material.mid(64, 16); }

    static inline Rclone s_rclone;
    static inline QString s_root;
    static inline QByteArray s_material;
    // Relative plain path to content: the reference that the results of both programs are compared
    // with.
    static inline QMap<QString, QByteArray> s_files;
};

TEST_F(RcloneInterop, OurV1ObjectsOpenWithRcloneAndPassCryptcheck)
{
    const QString stored = s_root + QStringLiteral("/ours");
    for (auto it = s_files.cbegin(); it != s_files.cend(); ++it)
        writeFile(
            stored + u'/' + encryptPath(it.key(), nameKeyBytes(), tweak()), encryptV1(dataKey(), it.value()));

    const QString restored = s_root + QStringLiteral("/restored");
    const ProcessResult copy = s_rclone.run({ QStringLiteral("copy"), s_rclone.remote(stored), restored });
    ASSERT_EQ(copy.exitCode, 0) << copy.err.constData();
    for (auto it = s_files.cbegin(); it != s_files.cend(); ++it) {
        QFile file(restored + u'/' + it.key());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << it.key().toStdString();
        // EXPECT_TRUE on the comparison keeps a mismatch from printing megabytes of binary data.
        EXPECT_TRUE(file.readAll() == it.value()) << it.key().toStdString();
    }

    const QString one = QStringLiteral("f-65537.bin");
    const ProcessResult cat = s_rclone.run({ QStringLiteral("cat"), s_rclone.remote(stored) + one });
    ASSERT_EQ(cat.exitCode, 0) << cat.err.constData();
    EXPECT_TRUE(cat.out == s_files.value(one));

    // cryptcheck takes the nonce from each stored object, encrypts the plain file with it and
    // compares hashes, so this tests the ciphertext itself and not just that it opens.
    const ProcessResult check = s_rclone.run(
        { QStringLiteral("cryptcheck"), s_root + QStringLiteral("/plain"), s_rclone.remote(stored) });
    EXPECT_EQ(check.exitCode, 0) << check.err.constData();
    EXPECT_TRUE(check.err.contains("0 differences found")) << check.err.constData();
}

TEST_F(RcloneInterop, RcloneObjectsAndNamesOpenHere)
{
    const QString stored = s_root + QStringLiteral("/theirs");
    const ProcessResult copy = s_rclone.run(
        { QStringLiteral("copy"), s_root + QStringLiteral("/plain"), s_rclone.remote(stored) });
    ASSERT_EQ(copy.exitCode, 0) << copy.err.constData();

    QSet<QString> seen;
    QDirIterator it(stored, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString encryptedPath = QDir(stored).relativeFilePath(it.next());
        const QString plainPath = decryptPath(encryptedPath, nameKeyBytes(), tweak());
        // A name that fails to decrypt comes back unchanged and is not in the map, so this check
        // also catches a wrong name key.
        ASSERT_TRUE(s_files.contains(plainPath)) << encryptedPath.toStdString();
        EXPECT_EQ(encryptPath(plainPath, nameKeyBytes(), tweak()), encryptedPath);
        QFile file(it.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray object = file.readAll();
        // The plain size is computed from the object's size alone, before any of it is decrypted.
        EXPECT_EQ(plainSizeFromEncrypted(object.size(), false), s_files.value(plainPath).size());
        EXPECT_TRUE(decryptWhole(dataKey(), object) == s_files.value(plainPath)) << plainPath.toStdString();
        seen.insert(plainPath);
    }
    // Each path seen is known to be in the map, so equal counts mean that no file is missing.
    EXPECT_EQ(seen.size(), s_files.size());
}

TEST_F(RcloneInterop, NamesMatchCryptdecodeBothWays)
{
    QStringList names;
    const QString alphabet = QStringLiteral("abcXYZ019 -_.,;'()[]{}!@$%^&+=~");
    for (int length = 1; length <= 150; ++length) {
        QString name;
        // Steps of 7 through 31 characters visit each one before repeating. The start moves with
        // the length, so the names of length 9 and 10 begin with a space and a '-'.
        for (int i = 0; i < length; ++i)
            name += alphabet.at((i * 7 + length) % alphabet.size());
        names << name;
    }
    // 2047 bytes is the longest segment the cipher accepts.
    names << QString(255, u'n') << QString(1000, u'm') << QString(2047, u'z');
    names << QStringLiteral("Grüße") << QStringLiteral("日本語のファイル名") << QStringLiteral("😀🎉")
          << QString(60, QChar(0x00e9)) << QStringLiteral(".hidden") << QStringLiteral("..x")
          << QStringLiteral("end.") << QStringLiteral(".") << QStringLiteral("..")
          << QStringLiteral("dir/sub dir/file.txt");

    const auto theirs = cryptdecode(s_rclone, s_rclone.remote(s_root), names, true);
    // Fatal, because the loop below indexes both lists with the same i.
    ASSERT_EQ(theirs.size(), names.size());

    QStringList ours;
    for (int i = 0; i < names.size(); ++i) {
        ours << encryptPath(names[i], nameKeyBytes(), tweak());
        EXPECT_EQ(theirs[i].first, names[i]);
        EXPECT_EQ(ours[i], theirs[i].second) << names[i].toStdString();
        EXPECT_EQ(decryptPath(theirs[i].second, nameKeyBytes(), tweak()), names[i]);
    }

    // The way back: rclone decrypts the names encrypted here.
    const auto decoded = cryptdecode(s_rclone, s_rclone.remote(s_root), ours, false);
    ASSERT_EQ(decoded.size(), names.size());
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(decoded[i].second, names[i]) << ours[i].toStdString();
}
