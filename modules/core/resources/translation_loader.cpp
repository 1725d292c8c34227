/*
 * Settles on one locale, reads that locale's flat JSON file into a hash and answers text lookups
 * from the hash. The locale comes first because the file path is built from it, and the hash is
 * replaced only after the whole file has passed its checks. Until a load succeeds the hash is
 * empty, so a lookup gives back its own key. Locale and texts carry no lock, so load() must not
 * overlap with lookups on another thread.
 */
#include "core/resources/translation_loader.h"

#include "core/resources/assets.h"
#include "core/settings/preferences_store.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace halvane {

TranslationError::TranslationError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{ }

TranslationLoader::TranslationLoader(QString folder)
    : m_folder(std::move(folder))
    , m_locale(fallbackLocale())
{ }

TranslationLoader &TranslationLoader::instance()
{
    // Built on the first call, with the default folder and no texts; load() still has to be called
    // on it.
    static TranslationLoader loader;
    return loader;
}

QList<QLocale> TranslationLoader::supportedLocales()
{
    return { QLocale(QLocale::English, QLocale::UnitedStates) };
}

QLocale TranslationLoader::fallbackLocale()
{
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

QString TranslationLoader::fileNameFor(const QLocale &locale)
{
    // QLocale names its locales "en_US"; the files join language and country with "-".
    return locale.name().replace(QLatin1Char('_'), QLatin1Char('-')) + QStringLiteral(".json");
}

QStringList TranslationLoader::lookedUpKeys()
{
    return {
        QStringLiteral("album_info_card_backup_album_excluded"),
        QStringLiteral("album_info_card_backup_album_included"),
        QStringLiteral("backup_album_selection_page_albums_device"),
        QStringLiteral("backup_album_selection_page_albums_tap"),
        QStringLiteral("backup_album_selection_page_select_albums"),
        QStringLiteral("backup_album_selection_page_selection_info"),
        QStringLiteral("backup_all"),
        QStringLiteral("backup_background_service_default_notification"),
        QStringLiteral("backup_controller_page_albums"),
        QStringLiteral("backup_controller_page_background_battery_info_link"),
        QStringLiteral("backup_controller_page_background_battery_info_message"),
        QStringLiteral("backup_controller_page_background_battery_info_ok"),
        QStringLiteral("backup_controller_page_background_charging"),
        QStringLiteral("backup_controller_page_background_turn_off"),
        QStringLiteral("backup_controller_page_background_turn_on"),
        QStringLiteral("backup_controller_page_background_wifi"),
        QStringLiteral("backup_controller_page_background_wifi_ethernet"),
        QStringLiteral("backup_controller_page_backup"),
        QStringLiteral("backup_controller_page_backup_selected"),
        QStringLiteral("backup_controller_page_cancel"),
        QStringLiteral("backup_controller_page_desc_backup_disabled"),
        QStringLiteral("backup_controller_page_desc_backup_enabled"),
        QStringLiteral("backup_controller_page_excluded"),
        QStringLiteral("backup_controller_page_none_selected"),
        QStringLiteral("backup_controller_page_select"),
        QStringLiteral("backup_controller_page_start_backup"),
        QStringLiteral("backup_controller_page_status_off"),
        QStringLiteral("backup_controller_page_status_on"),
        QStringLiteral("backup_controller_page_turn_off"),
        QStringLiteral("backup_controller_page_turn_on"),
        QStringLiteral("backup_err_only_album"),
        QStringLiteral("field_cannot_be_empty"),
    };
}

QString TranslationLoader::filePath() const
{
    return m_folder + QLatin1Char('/') + fileNameFor(m_locale);
}

void TranslationLoader::load(const PreferencesStore *preferences)
{
    // The default folder is a resource path, which can be opened only once the assets are
    // registered.
    initAssets();
    QLocale chosen = fallbackLocale();
    if (preferences) {
        const QVariant saved = preferences->value(QStringLiteral("locale"));
        // With no saved locale, or one that is not a text, the fallback stays chosen.
        if (saved.typeId() == QMetaType::QString) {
            const QLocale wanted(saved.toString());
            for (const QLocale &supported : supportedLocales()) {
                // Both language and territory must agree: "en_US" matches, while "en_GB" or
                // "de_DE" leaves the fallback in place. A text that QLocale cannot interpret
                // becomes the C locale, which matches nothing here.
                if (supported.language() == wanted.language() && supported.territory() == wanted.territory())
                    chosen = supported;
            }
        }
    }
    // Must be set before the file is opened, because filePath() derives the name from m_locale.
    m_locale = chosen;

    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        throw TranslationError(QStringLiteral("Unable to read %1: %2").arg(filePath(), file.errorString()));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // A file holding a JSON array parses without an error, so the object test is needed as well;
    // the message then says "not a JSON object" in place of the parser's text.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw TranslationError(
            QStringLiteral("Unable to parse %1: %2")
                .arg(filePath(),
                    parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                 : QStringLiteral("not a JSON object")));
    // Texts are gathered in a local hash, so an exception at a later entry leaves the texts of the
    // previous load in use.
    QHash<QString, QString> texts;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // One number, null or nested object rejects the whole file, and the message names its key.
        if (!it->isString())
            throw TranslationError(
                QStringLiteral("Unable to parse %1: \"%2\" is not a text").arg(filePath(), it.key()));
        texts.insert(it.key(), it->toString());
    }
    m_texts = std::move(texts);
}

QString TranslationLoader::translate(const QString &key) const
{
    const auto it = m_texts.constFind(key);
    // Showing the key makes a missing text visible on screen instead of leaving a blank.
    return it == m_texts.constEnd() ? key : *it;
}

} // namespace halvane
