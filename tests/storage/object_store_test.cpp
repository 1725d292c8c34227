/*
 * Covers the SQLite store that backup records go into: the hash that turns a text id into a
 * number, the store name taken from a profile id, the saving and reading of records, and the
 * single store open for backups. Assets and albums use the hash as their identity, so saving the
 * same id again meets the same object. The tests wait for each write, then read it back through
 * the store or with sqlite().
 */
#include "storage/object_store.h"
#include "storage/object_store_id_hash.h"
#include "storage/storage_error.h"

#include "storage_test_util.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace halvane;
using namespace halvane::test;

// Each code unit gives two bytes, so "a" is hashed as 00 61, and an emoji made of two units gives
// four bytes. The result is read as a signed number, which is why many values are negative. The
// hashes are stored as identities, so a changed result would no longer match objects that were
// saved before.
TEST(ObjectStoreIdHash, Fnv1aOverUtf16CodeUnitsHighByteFirst)
{
    // Expected values from the standard FNV-1a over the text's UTF-16BE bytes.
    const QList<std::pair<QString, qint64>> vectors {
        { QString(), -3750763034362895579LL },
        { "a", 590647783936702426LL },
        { "foobar", -1975870524794170096LL },
        { "album-1", -8834455994906656916LL },
        { QString::fromUtf8("é"), 590498250355265730LL },
        { QString::fromUtf8("日本"), -1336596718454510260LL },
        { QString::fromUtf8("😀"), -2815969640426254288LL },
        { QString::fromUtf8("Ab😀z"), 5355281672184872583LL },
    };
    for (const auto &[text, expected] : vectors)
        EXPECT_EQ(objectStoreIdHash(text), expected) << text.toStdString();
}

TEST(ObjectStoreName, FromTheProfileIdWithoutTheKey)
{
    // The name is the first 16 characters in the URL-safe alphabet, where "+" becomes "-" and "/"
    // becomes "_". Leading "_" go after the cut, so "///8QrcmsEQBYnyp" ends up with 13 characters
    // and is not filled up again.
    EXPECT_EQ(objectStoreNameForProfile("txGZ69Bws2vqtzF5IMLC8dd3340F5VJ9hFj9pXyxeno="), "txGZ69Bws2vqtzF5");
    EXPECT_EQ(objectStoreNameForProfile("+/8WQrcmsEQBYnyp+6wy9chTD7GQPMTbAiWHF5IaSIE="), "-_8WQrcmsEQBYnyp");
    // The URL-safe alphabet is read too, and leading "_" are removed.
    EXPECT_EQ(objectStoreNameForProfile("___8QrcmsEQBYnyp-6wy9chTD7GQPMTbAiWHF5IaSIE="), "8QrcmsEQBYnyp");
    EXPECT_EQ(objectStoreNameForProfile("///8QrcmsEQBYnyp+6wy9chTD7GQPMTbAiWHF5IaSIE="), "8QrcmsEQBYnyp");
    EXPECT_THROW(objectStoreNameForProfile("not base64!"), StorageError);
}

class ObjectStoreTest : public ::testing::Test
{
protected:
    QString supportDir = makeTempDir("support");
    std::shared_ptr<ObjectStore> store = ObjectStore::open(supportDir, "instanceA");
    // The instance name serves twice, as the folder and as the file name.
    QString path() const { return supportDir + "/instanceA/instanceA.sqlite"; }
};

TEST_F(ObjectStoreTest, UploadedAssetsAreSavedInOneWriteAndReadBackAsIds)
{
    const QSet<QString> ids { "asset-1", "asset-2", QString::fromUtf8("ß-3") };
    const QList<qint64> identities = await(store->saveUploadedAssets(ids));
    // A QSet has no fixed order, so the returned identities are compared as a set too.
    EXPECT_EQ(QSet<qint64>(identities.begin(), identities.end()),
        QSet<qint64>({ objectStoreIdHash("asset-1"), objectStoreIdHash("asset-2"),
            objectStoreIdHash(QString::fromUtf8("ß-3")) }));
    await(store->saveUploadedAssets({ "asset-1" }));
    EXPECT_EQ(await(store->uploadedAssetIds()), ids);
    // The count stays at 3 although "asset-1" was saved twice, and both text columns hold the
    // plain id.
    EXPECT_EQ(sqlite(path(), "select count(*) from UploadedAsset where id = assetId;"), "3");
    EXPECT_EQ(sqlite(path(), QStringLiteral("select objectId from UploadedAsset where id = 'asset-1';"))
                  .toLongLong(),
        objectStoreIdHash("asset-1"));
}

TEST_F(ObjectStoreTest, AnAlbumSavedTwiceIsOneObject)
{
    SelectableAlbum album;
    album.albumId = "album-1";
    album.name = "Holidays";
    album.selection = BackupSelection::select;
    album.lastBackup = QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6), Qt::UTC);
    // The identity is the hash of albumId alone, so changing the name or selection below updates
    // this object and adds no second one.
    EXPECT_EQ(await(store->putBackupRecord(album)), -8834455994906656916LL);
    album.name = "Holidays 2024";
    album.selection = BackupSelection::exclude;
    await(store->putBackupRecord(album));
    EXPECT_EQ(sqlite(path(), "select count(*) from SelectableAlbum;"), "1");
    const QList<SelectableAlbum> excluded
        = await(store->selectableAlbumsBySelection(BackupSelection::exclude));
    ASSERT_EQ(excluded.size(), 1);
    EXPECT_EQ(excluded[0].name, "Holidays 2024");
    EXPECT_EQ(excluded[0].lastBackup->toUTC(), album.lastBackup);
    EXPECT_FALSE(excluded[0].backupStartDate);
    EXPECT_TRUE(await(store->selectableAlbumsBySelection(BackupSelection::select)).isEmpty());
    EXPECT_TRUE(await(store->deleteAlbumById("album-1")));
    // The result tells whether an album was there, so a second delete reports false and does not
    // fail.
    EXPECT_FALSE(await(store->deleteAlbumById("album-1")));
}

TEST_F(ObjectStoreTest, AnUnknownSelectionReadsAsNone)
{
    SelectableAlbum album;
    album.albumId = "odd";
    album.selection = BackupSelection::select;
    await(store->putBackupRecord(album));
    // Written straight into the file. The query for none has to return this album as well, so a
    // filter on the number stored for none would miss it.
    sqlite(path(), "update SelectableAlbum set selection = 3;");
    const QList<SelectableAlbum> none = await(store->selectableAlbumsBySelection(BackupSelection::none));
    ASSERT_EQ(none.size(), 1);
    EXPECT_EQ(none[0].albumId, "odd");
}

TEST_F(ObjectStoreTest, TheSettingsObjectIsAlwaysIdentity1)
{
    // Loading returns its result directly, without a future, and it is empty until settings have
    // been saved.
    EXPECT_FALSE(store->loadBackupSettingsRecord());
    BackupSettings settings;
    settings.isAutoBackup = true;
    settings.backupRequireWifi = true;
    EXPECT_EQ(await(store->putBackupRecord(settings)), 1);
    settings.backgroundBackup = true;
    settings.profileId = "p";
    EXPECT_EQ(await(store->putBackupRecord(settings)), 1);
    // The fixed identity makes the second save overwrite the first: one row, with objectId 1.
    EXPECT_EQ(sqlite(path(), "select count(*), objectId from BackupSettings;"), "1|1");
    EXPECT_EQ(store->loadBackupSettingsRecord(), settings);
}

TEST(BackupObjectStore, OneInstanceIsOpenAtATime)
{
    const QString supportDir = makeTempDir("support");
    // With no store open, the lookup by name gives an empty result, while backupObjectStore()
    // throws.
    EXPECT_FALSE(objectStoreByName("txGZ69Bws2vqtzF5"));
    EXPECT_THROW(backupObjectStore(), StorageError);
    auto first = openUploadedAssetStore(supportDir, "txGZ69Bws2vqtzF5IMLC8dd3340F5VJ9hFj9pXyxeno=");
    EXPECT_EQ(first->name(), "txGZ69Bws2vqtzF5");
    EXPECT_EQ(objectStoreByName("txGZ69Bws2vqtzF5"), first);
    EXPECT_EQ(backupObjectStore(), first);
    await(first->saveUploadedAssets({ "kept" }));

    auto second = openUploadedAssetStore(supportDir, "///8QrcmsEQBYnyp+6wy9chTD7GQPMTbAiWHF5IaSIE=");
    EXPECT_EQ(backupObjectStore(), second);
    // first is still held by the test, yet opening the second store has already taken it out of
    // the lookup by name.
    EXPECT_FALSE(objectStoreByName("txGZ69Bws2vqtzF5"));
    EXPECT_TRUE(QFile::exists(supportDir + "/8QrcmsEQBYnyp/8QrcmsEQBYnyp.sqlite"));

    // Reopening the first profile finds what it stored.
    first.reset();
    auto again = openUploadedAssetStore(supportDir, "txGZ69Bws2vqtzF5IMLC8dd3340F5VJ9hFj9pXyxeno=");
    // The test let go of the first store before this open, and the id saved then is still found.
    EXPECT_EQ(await(again->uploadedAssetIds()), QSet<QString>({ "kept" }));
}
