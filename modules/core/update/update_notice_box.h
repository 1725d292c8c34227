#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace halvane {

class PreferencesStore;

inline constexpr char kReleaseInfoBoxName[] = "releaseInfoBox";
inline constexpr char kLastAcknowledgedVersionKey[] = "lastAcknowledgedVersionKey";

// The key-value box "releaseInfoBox": the version the user last acknowledged, kept across runs.
class ReleaseInfoBox
{
public:
    virtual ~ReleaseInfoBox() = default;
    // Reading and writing may raise the store's error.
    virtual std::optional<QString> lastAcknowledgedVersion() const = 0;
    virtual void setLastAcknowledgedVersion(const QString &version) = 0;
};

// The box as its own JSON file ("releaseInfoBox.json" in the folder given), written atomically.
class FileReleaseInfoBox : public ReleaseInfoBox
{
public:
    // Raises PreferencesError when the file cannot be read.
    static std::shared_ptr<FileReleaseInfoBox> open(const QString &folder);

    std::optional<QString> lastAcknowledgedVersion() const override;
    void setLastAcknowledgedVersion(const QString &version) override;

private:
    explicit FileReleaseInfoBox(std::shared_ptr<PreferencesStore> store);

    std::shared_ptr<PreferencesStore> m_store;
};

} // namespace halvane
