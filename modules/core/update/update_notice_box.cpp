/*
 * Keeps the last acknowledged version as one string under a fixed key in a JSON preferences store;
 * open() builds the store first, then the box around it, and both accessors pass straight through.
 */
#include "core/update/update_notice_box.h"

#include "core/settings/preferences_store.h"

#include <QDir>

namespace halvane {

std::shared_ptr<FileReleaseInfoBox> FileReleaseInfoBox::open(const QString &folder)
{
    auto store = PreferencesStore::open(
        QDir(folder).filePath(QString::fromLatin1(kReleaseInfoBoxName) + QStringLiteral(".json")));
    // make_shared could not reach the private constructor, so the object is created with new here.
    return std::shared_ptr<FileReleaseInfoBox>(new FileReleaseInfoBox(std::move(store)));
}

FileReleaseInfoBox::FileReleaseInfoBox(std::shared_ptr<PreferencesStore> store)
    : m_store(std::move(store))
{ }

std::optional<QString> FileReleaseInfoBox::lastAcknowledgedVersion() const
{
    return m_store->getString(QString::fromLatin1(kLastAcknowledgedVersionKey));
}

void FileReleaseInfoBox::setLastAcknowledgedVersion(const QString &version)
{
    m_store->setString(QString::fromLatin1(kLastAcknowledgedVersionKey), version);
}

} // namespace halvane
