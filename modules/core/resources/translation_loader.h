#pragma once

#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace halvane {

class PreferencesStore;

// A translation file that cannot be read or is not a JSON object of texts.
class TranslationError : public std::runtime_error
{
public:
    explicit TranslationError(const QString &message);

    QString message() const { return m_message; }

private:
    QString m_message;
};

// The texts looked up by key (backup screens, the background notification, the empty-field
// error). One JSON file per locale, named "<language>-<COUNTRY>.json" under "assets/i18n"; en-US
// is the only locale, and the start and fallback locale.
class TranslationLoader
{
public:
    // Files are read from the shipped assets unless another folder is given.
    explicit TranslationLoader(QString folder = QStringLiteral(":/assets/i18n"));

    // The loader that the screens use, loaded at start-up.
    static TranslationLoader &instance();

    static QList<QLocale> supportedLocales();
    static QLocale fallbackLocale();
    // "en-US.json" for en_US.
    static QString fileNameFor(const QLocale &locale);
    // The keys the application looks up.
    static QStringList lookedUpKeys();

    // Takes the saved "locale" of the preferences when it names a supported locale, else the
    // fallback, and reads that locale's file. Raises TranslationError.
    void load(const PreferencesStore *preferences = nullptr);

    QLocale locale() const { return m_locale; }
    // The path of the file that load() reads.
    QString filePath() const;
    bool contains(const QString &key) const { return m_texts.contains(key); }
    QStringList keys() const { return m_texts.keys(); }
    // The text of the key; a key the file lacks gives the key itself.
    QString translate(const QString &key) const;

private:
    QString m_folder;
    QLocale m_locale;
    QHash<QString, QString> m_texts;
};

} // namespace halvane
