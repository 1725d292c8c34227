#pragma once

#include "core/util/clock.h"
#include "profiles/storage_profile.h"

#include <QString>

#include <memory>
#include <optional>

namespace halvane {

class PreferencesStore;

inline constexpr char kTestAccountInfoBoxName[] = "testAccountInfoBox";
inline constexpr char kStorageNoticeKeyPrefix[] = "lastAcknowledgedTestAccountDatetimeKey_2";

// The key-value box "testAccountInfoBox": per hosted user, when the user hid the storage-ready
// notice (local time, ISO 8601).
class TestAccountInfoBox
{
public:
    virtual ~TestAccountInfoBox() = default;
    virtual std::optional<QString> read(const QString &key) const = 0;
    virtual void write(const QString &key, const QString &value) = 0;
};

// The box as its own JSON file ("testAccountInfoBox.json" in the folder given).
class FileTestAccountInfoBox : public TestAccountInfoBox
{
public:
    // Raises PreferencesError when the file cannot be read.
    static std::shared_ptr<FileTestAccountInfoBox> open(const QString &folder);

    std::optional<QString> read(const QString &key) const override;
    void write(const QString &key, const QString &value) override;

private:
    explicit FileTestAccountInfoBox(std::shared_ptr<PreferencesStore> store);
    std::shared_ptr<PreferencesStore> m_store;
};

// Whether the storage-ready notice is due, and its two answers.
class StorageReadyNotice
{
public:
    StorageReadyNotice(std::shared_ptr<TestAccountInfoBox> box, Clock &clock = systemClock());

    // The hosted user the notice is due for: the current profile is hosted and its user has not
    // hidden the notice. None otherwise.
    std::optional<QString> dueFor(const std::optional<StorageProfile> &current) const;
    // "Hide": the notice does not come again for that user.
    void hide(const QString &userId);

    static QString keyFor(const QString &userId) { return QString::fromLatin1(kStorageNoticeKeyPrefix) + userId; }

private:
    std::shared_ptr<TestAccountInfoBox> m_box;
    Clock &m_clock;
};

} // namespace halvane
