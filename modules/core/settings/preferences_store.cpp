/*
 * Preferences are one JSON object, read whole when the store opens and written whole on each
 * change. A change is made on a copy, saved, and only then moved into memory, so a write that
 * throws leaves the old values in place. The mutex is held through the save, which keeps writers
 * on different threads in sequence. openPreferencesWithRecovery deletes a file that cannot be
 * opened and starts empty; its overload without arguments also keeps the store for the whole
 * process.
 */
#include "core/settings/preferences_store.h"

#include "core/util/json_numbers.h"
#include "core/util/private_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdio>

namespace halvane {

namespace {

void consoleLine(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    // Without the flush the line could sit in a buffer when stdout is a pipe or a file.
    std::fflush(stdout);
}

QString typeMismatch(const QString &key, const char *type)
{
    // Both placeholders are filled in one pass, so a key that itself contains "%2" stays intact.
    return QStringLiteral("Preference \"%1\" is not %2").arg(key, QLatin1String(type));
}

} // namespace

PreferencesStore::PreferencesStore(QString filePath, QJsonObject values)
    : m_filePath(std::move(filePath))
    , m_values(std::move(values))
{ }

std::shared_ptr<PreferencesStore> PreferencesStore::open(const QString &filePath)
{
    const QFileInfo info(filePath);
    const QString folder = info.absolutePath();
    // In the fallback mode the file holds access keys and passwords: the folder is ours alone.
    try {
        // Folder errors are rethrown as PreferencesError because that is the type the recovery
        // below catches.
        ensurePrivateFolder(folder);
    } catch (const PrivateFolderError &error) {
        throw PreferencesError(QStringLiteral("Unable to create folder %1: %2").arg(folder, error.message()));
    }

    QJsonObject values;
    // exists() is false for a link whose target is gone. Testing the link as well makes that case
    // fail on opening instead of passing for a first start. With neither, the values stay empty
    // and no file is written yet.
    if (info.exists() || info.isSymLink()) {
        if (info.isDir())
            throw PreferencesError(QStringLiteral("Unable to read %1: it is a folder").arg(filePath));
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly))
            throw PreferencesError(QStringLiteral("Unable to read %1: %2").arg(filePath, file.errorString()));
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
        // An empty file ends here too, since it is not valid JSON.
        if (parseError.error != QJsonParseError::NoError)
            throw PreferencesError(
                QStringLiteral("Unable to parse %1: %2").arg(filePath, parseError.errorString()));
        if (!document.isObject())
            throw PreferencesError(QStringLiteral("Unable to parse %1: not a JSON object").arg(filePath));
        values = document.object();
    }
    return std::shared_ptr<PreferencesStore>(new PreferencesStore(filePath, std::move(values)));
}

QString PreferencesStore::defaultFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        throw PreferencesError(QStringLiteral("Unable to get application support directory"));
    return folder + QStringLiteral("/shared_preferences.json");
}

bool PreferencesStore::contains(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    return m_values.contains(key);
}

QStringList PreferencesStore::keys() const
{
    std::lock_guard lock(m_mutex);
    return m_values.keys();
}

QVariant PreferencesStore::value(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_values.constFind(key);
    // An absent key gives an invalid QVariant. No type is checked here, unlike in the typed
    // getters.
    if (it == m_values.constEnd())
        return {};
    return it->toVariant();
}

std::optional<bool> PreferencesStore::getBool(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    const QJsonValue value = m_values.value(key);
    // A stored null counts as absent, so the caller's default applies. The text "true" is neither
    // null nor a bool and raises the error below.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isBool())
        throw PreferencesError(typeMismatch(key, "a bool"));
    return value.toBool();
}

std::optional<QString> PreferencesStore::getString(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    const QJsonValue value = m_values.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw PreferencesError(typeMismatch(key, "a text"));
    return value.toString();
}

std::optional<qint64> PreferencesStore::getInt(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    const QJsonValue value = m_values.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const auto number = integerFromJson(value);
    if (!number)
        throw PreferencesError(typeMismatch(key, "an integer"));
    return *number;
}

void PreferencesStore::setBool(const QString &key, bool value)
{
    store(key, QJsonValue(value));
}

void PreferencesStore::setString(const QString &key, const QString &value)
{
    store(key, QJsonValue(value));
}

void PreferencesStore::setInt(const QString &key, qint64 value)
{
    store(key, QJsonValue(value));
}

void PreferencesStore::remove(const QString &key)
{
    std::lock_guard lock(m_mutex);
    // Removing an absent key succeeds without touching the disk.
    if (!m_values.contains(key))
        return;
    QJsonObject next = m_values;
    next.remove(key);
    save(next);
    m_values = std::move(next);
}

void PreferencesStore::store(const QString &key, const QJsonValue &value)
{
    std::lock_guard lock(m_mutex);
    // The copy shares its data until insert changes it, so m_values still holds the old content if
    // save throws.
    QJsonObject next = m_values;
    next.insert(key, value);
    save(next);
    m_values = std::move(next);
}

void PreferencesStore::save(const QJsonObject &values) const
{
    // The folder may have vanished since the store was opened; if it cannot be made again, opening
    // the file reports the failure.
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    // QSaveFile writes to a temporary file and replaces the real one in commit(), so an
    // interruption leaves the previous file whole.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        throw PreferencesError(QStringLiteral("Unable to write %1: %2").arg(m_filePath, file.errorString()));
    try {
        // Done before the first byte is written, so the values are not exposed under wider
        // permissions meanwhile.
        restrictToOwner(file);
    } catch (const PrivateFolderError &error) {
        file.cancelWriting();
        throw PreferencesError(QStringLiteral("Unable to write %1: %2").arg(m_filePath, error.message()));
    }
    // The result is not needed here: QSaveFile remembers a write error and commit() then returns
    // false.
    file.write(QJsonDocument(values).toJson(QJsonDocument::Compact));
    if (!file.commit())
        throw PreferencesError(QStringLiteral("Unable to write %1: %2").arg(m_filePath, file.errorString()));
}

std::shared_ptr<PreferencesStore> openPreferencesWithRecovery(const QString &filePath)
{
    try {
        return PreferencesStore::open(filePath);
    } catch (const PreferencesError &first) {
        consoleLine(QStringLiteral("Shared preferences initialization failed: ") + first.message()
            + QStringLiteral(". Delete app files and/or report issue."));
        const QFileInfo info(filePath);
        // With nothing at the path, deleting cannot help, as when the folder could not be created;
        // the first error goes on unchanged.
        if (!info.exists() && !info.isSymLink())
            throw;
        try {
            QFile file(filePath);
            // Success discards all stored preferences. A failure, as when the path is a folder, is
            // thrown into the catch just below and gets the same wrapping as a failed second
            // opening.
            if (!file.remove())
                throw PreferencesError(
                    QStringLiteral("Unable to delete %1: %2").arg(filePath, file.errorString()));
            return PreferencesStore::open(filePath);
        } catch (const PreferencesError &second) {
            throw PreferencesError(
                QStringLiteral("Workaround to recover from failed preferences has failed: ")
                + second.message() + QStringLiteral(". Contact support."));
        }
    }
}

namespace {
// Guards sharedStore in the three functions below. It is not recursive; the overload that takes a
// path does not lock it and so can be called while it is held.
std::mutex sharedMutex;
std::shared_ptr<PreferencesStore> sharedStore;
} // namespace

std::shared_ptr<PreferencesStore> openPreferencesWithRecovery()
{
    std::lock_guard lock(sharedMutex);
    // The lock is held until the store is open, so two threads starting together cannot both run
    // the recovery; the second one gets the first one's store.
    if (sharedStore)
        return sharedStore;
    QString path;
    try {
        path = PreferencesStore::defaultFilePath();
    } catch (const PreferencesError &error) {
        consoleLine(QStringLiteral("Shared preferences initialization failed: ") + error.message()
            + QStringLiteral(". Delete app files and/or report issue."));
        throw PreferencesError(QStringLiteral("Workaround to recover from failed preferences has failed: ")
            + error.message() + QStringLiteral(". Contact support."));
    }
    // If this throws, sharedStore stays empty and the next call tries again.
    sharedStore = openPreferencesWithRecovery(path);
    return sharedStore;
}

std::shared_ptr<PreferencesStore> sharedPreferences()
{
    std::lock_guard lock(sharedMutex);
    // Null until a store has been opened or set; this call does not open one.
    return sharedStore;
}

void setSharedPreferences(std::shared_ptr<PreferencesStore> store)
{
    std::lock_guard lock(sharedMutex);
    // Code that already holds the previous store keeps it alive and goes on using it; only later
    // lookups see the new one.
    sharedStore = std::move(store);
}

} // namespace halvane
