#include "account/storage_ready_notice.h"

#include "core/settings/preferences_store.h"

#include <QDateTime>
#include <QDir>

namespace halvane {

std::shared_ptr<FileTestAccountInfoBox> FileTestAccountInfoBox::open(const QString &folder)
{
    auto store = PreferencesStore::open(
        QDir(folder).filePath(QString::fromLatin1(kTestAccountInfoBoxName) + QStringLiteral(".json")));
    return std::shared_ptr<FileTestAccountInfoBox>(new FileTestAccountInfoBox(std::move(store)));
}

FileTestAccountInfoBox::FileTestAccountInfoBox(std::shared_ptr<PreferencesStore> store)
    : m_store(std::move(store))
{ }

std::optional<QString> FileTestAccountInfoBox::read(const QString &key) const
{
    return m_store->getString(key);
}

void FileTestAccountInfoBox::write(const QString &key, const QString &value)
{
    m_store->setString(key, value);
}

StorageReadyNotice::StorageReadyNotice(std::shared_ptr<TestAccountInfoBox> box, Clock &clock)
    : m_box(std::move(box))
    , m_clock(clock)
{ }

std::optional<QString> StorageReadyNotice::dueFor(const std::optional<StorageProfile> &current) const
{
    if (!current || !current->managedUserId || current->managedUserId->isEmpty() || !m_box)
        return std::nullopt;
    if (m_box->read(keyFor(*current->managedUserId)))
        return std::nullopt;
    return current->managedUserId;
}

void StorageReadyNotice::hide(const QString &userId)
{
    const QString now = QDateTime::fromMSecsSinceEpoch(m_clock.nowMs()).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    m_box->write(keyFor(userId), now);
}

} // namespace halvane
