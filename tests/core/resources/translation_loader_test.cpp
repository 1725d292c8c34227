#include "core/resources/translation_loader.h"

#include "core/settings/preferences_store.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

using namespace halvane;

TEST(Translations, ShippedFileHoldsExactlyTheLookedUpKeys)
{
    TranslationLoader loader;
    loader.load();
    const QStringList wanted = TranslationLoader::lookedUpKeys();
    EXPECT_EQ(wanted.size(), 32);
    const QStringList present = loader.keys();
    EXPECT_EQ(QSet<QString>(present.begin(), present.end()), QSet<QString>(wanted.begin(), wanted.end()));
    for (const QString &key : wanted) {
        EXPECT_FALSE(loader.translate(key).isEmpty()) << key.toStdString();
        EXPECT_NE(loader.translate(key), key) << key.toStdString();
    }
    EXPECT_EQ(loader.translate(QStringLiteral("field_cannot_be_empty")),
        QStringLiteral("This field cannot be empty"));

    // The resource is the file of the source tree.
    const QJsonObject source = QJsonDocument::fromJson(
        test::readFile(test::sourceDir() + QStringLiteral("/assets/i18n/en-US.json")))
                                   .object();
    EXPECT_EQ(source.size(), wanted.size());
}

TEST(Translations, OneLocaleAndOneFileWhateverIsSaved)
{
    EXPECT_EQ(TranslationLoader::supportedLocales(), QList<QLocale> { QLocale(QStringLiteral("en_US")) });
    EXPECT_EQ(TranslationLoader::fileNameFor(QLocale(QStringLiteral("en_US"))), QStringLiteral("en-US.json"));

    auto preferences
        = PreferencesStore::open(test::makeTempDir() + QStringLiteral("/shared_preferences.json"));
    for (const QString &saved :
        { QStringLiteral("de_DE"), QStringLiteral("en_US"), QStringLiteral("garbage") }) {
        preferences->setString(QStringLiteral("locale"), saved);
        TranslationLoader loader;
        loader.load(preferences.get());
        EXPECT_EQ(loader.locale(), QLocale(QStringLiteral("en_US"))) << saved.toStdString();
        EXPECT_EQ(loader.filePath(), QStringLiteral(":/assets/i18n/en-US.json"));
    }
}

TEST(Translations, MissingKeyGivesTheKeyAndABadFileIsAnError)
{
    TranslationLoader loader;
    loader.load();
    EXPECT_EQ(loader.translate(QStringLiteral("no_such_key")), QStringLiteral("no_such_key"));

    const QString folder = test::makeTempDir();
    TranslationLoader missing(folder);
    EXPECT_THROW(missing.load(), TranslationError);
    test::writeFile(folder + QStringLiteral("/en-US.json"), "{\"a\": 1}");
    EXPECT_THROW(missing.load(), TranslationError);
    test::writeFile(folder + QStringLiteral("/en-US.json"), "[\"a\"]");
    EXPECT_THROW(missing.load(), TranslationError);
    test::writeFile(folder + QStringLiteral("/en-US.json"), "{\"a\": \"A\"}");
    missing.load();
    EXPECT_EQ(missing.translate(QStringLiteral("a")), QStringLiteral("A"));
}
