#pragma once

#include "core/settings/app_settings.h"
#include "core/settings/in_memory_secure_backend.h"
#include "core/settings/preferences_store.h"
#include "core/settings/secure_backend.h"
#include "core/settings/use_secure_storage_flag.h"
#include "core/util/await_future.h"
#include "profiles/profile_controller.h"
#include "profiles/profile_list.h"
#include "support/test_env.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace halvane::test {

// A profile store in memory with a controller over it, and the stored list read back as the
// store holds it.
class ProfileStoreFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        backend = std::make_shared<InMemorySecureBackend>();
        setSecureBackend(backend);
        setUseSecureStorageFlag(std::nullopt);
    }

    void storeAndSelect(const StorageProfile &profile)
    {
        awaitFuture(controller.saveAndSelectProfile(profile));
    }

    // The stored list, decoded from the text under "profiles".
    QList<StorageProfile> storedProfiles() const
    {
        const std::optional<QString> text = backend->read(QStringLiteral("profiles"));
        if (!text)
            return {};
        QList<StorageProfile> profiles;
        const auto json = nlohmann::ordered_json::parse(text->toStdString());
        for (const auto &entry : json.at("profiles"))
            profiles.append(StorageProfile::fromJson(entry));
        return profiles;
    }

    std::shared_ptr<InMemorySecureBackend> backend;
    ProfileState state;
    ProfileController controller { state };
};

inline StorageProfile s3Profile(const QString &bucket = QStringLiteral("photos"))
{
    StorageProfile p(
        bucket, QStringLiteral("AKID"), QStringLiteral("secret"), QStringLiteral("http://127.0.0.1:9"));
    p.host = QStringLiteral("127.0.0.1");
    p.port = 9;
    p.useSSL = false;
    return p;
}

// A private "shared_preferences.json" shared by the application and loaded into fresh settings,
// with the secure store back to its defaults.
class PreferencesFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setSecureBackend(nullptr);
        setUseSecureStorageFlag(std::nullopt);
        prefsPath = makeTempDir(QStringLiteral("prefs")) + QStringLiteral("/shared_preferences.json");
        store = PreferencesStore::open(prefsPath);
        setSharedPreferences(store);
        settings.loadAppSettings(store);
    }
    void TearDown() override
    {
        setSharedPreferences(nullptr);
        setUseSecureStorageFlag(std::nullopt);
    }

    QString prefsPath;
    std::shared_ptr<PreferencesStore> store;
    AppSettings settings;
};

// A key of the preferences file, read with Python's json module: a text as it is, any other
// value as JSON text, or "absent".
inline QString preferenceAsPythonSees(const QString &file, const QString &key)
{
    const ProcessResult result = runProcess(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral(
                "import json,sys; d=json.load(open(sys.argv[1])); k=sys.argv[2]; "
                "v=d.get(k); print('absent' if k not in d else (v if isinstance(v,str) else json.dumps(v)))"),
            file, key });
    EXPECT_EQ(result.exitCode, 0) << result.err.constData();
    return QString::fromUtf8(result.out).trimmed();
}

} // namespace halvane::test
