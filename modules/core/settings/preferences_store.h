#pragma once

#include "core/settings/preferences_error.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <mutex>
#include <optional>

namespace halvane {

// The plain key-value preferences (bool, text, integer), kept as one JSON object in
// "shared_preferences.json" in the application-support folder. Every change rewrites the file
// atomically before the value changes in memory, so a failed write leaves both as they were.
// Thread-safe; the UI instance and the background-service instance each open their own handle.
class PreferencesStore
{
public:
    // Reads the file (an absent file gives an empty store); raises PreferencesError when the
    // folder cannot be made or the file cannot be read or is not a JSON object.
    static std::shared_ptr<PreferencesStore> open(const QString &filePath);

    // "shared_preferences.json" in the application-support folder.
    static QString defaultFilePath();

    QString filePath() const { return m_filePath; }

    bool contains(const QString &key) const;
    QStringList keys() const;
    // The stored value as it is (invalid when absent), for readers that accept several types.
    QVariant value(const QString &key) const;

    // None when absent; PreferencesError when the key holds another type.
    std::optional<bool> getBool(const QString &key) const;
    std::optional<QString> getString(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;

    void setBool(const QString &key, bool value);
    void setString(const QString &key, const QString &value);
    void setInt(const QString &key, qint64 value);
    // Removing an absent key succeeds and writes nothing.
    void remove(const QString &key);

private:
    PreferencesStore(QString filePath, QJsonObject values);

    void store(const QString &key, const QJsonValue &value);
    void save(const QJsonObject &values) const;

    QString m_filePath;
    mutable std::mutex m_mutex;
    QJsonObject m_values;
};

// Opens the store at the path, or at defaultFilePath(); when the open fails and the file exists,
// deletes the file once and opens again. Raises the first error when there is no file to
// delete, and "Workaround to recover from failed preferences has failed: ..." when the recovery
// fails.
std::shared_ptr<PreferencesStore> openPreferencesWithRecovery(const QString &filePath);

// The process's handle: opened once with recovery at defaultFilePath(), the same handle after.
std::shared_ptr<PreferencesStore> openPreferencesWithRecovery();
// The handle opened by openPreferencesWithRecovery(), or null before that.
std::shared_ptr<PreferencesStore> sharedPreferences();
// Replaces the process's handle (tests of other modules; null forgets it).
void setSharedPreferences(std::shared_ptr<PreferencesStore> store);

} // namespace halvane
