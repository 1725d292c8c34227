#pragma once

#include "shell/entryactions/entry_properties.h"

#include <QDialog>

#include <functional>

class QLabel;
class QToolButton;
class QPushButton;

namespace halvane {

class StorageOperations;

// The dialog's actions that other features run: the EXIF dialog of a picture and the removal
// of an entry's stored thumbnail. A button shows only when its action is set.
struct EntryPropertiesActions
{
    std::function<void(const FileEntryPtr &entry, QWidget *context)> showExif;
    std::function<void(const StorageProfile &profile, const FileEntryPtr &entry)> invalidateThumbnail;
};
EntryPropertiesActions &entryPropertiesActions();

// Shows the gathered properties of one entry: its texts, headers and the actions that fit it.
class EntryPropertiesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit EntryPropertiesDialog(EntryProperties properties, QWidget *parent = nullptr);

    const EntryProperties &properties() const { return m_properties; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *propertiesLabel() const { return m_text; }
    QLabel *headersLabel() const { return m_headers; }
    QWidget *encryptedNameTag() const { return m_tag; }
    QToolButton *encryptionButton() const { return m_encryption; }
    QPushButton *statsButton() const { return m_stats; }
    QToolButton *exifButton() const { return m_exif; }
    QToolButton *invalidateThumbnailButton() const { return m_invalidate; }

    // min(450, 0.9 of the available width).
    static int dialogWidth(int availableWidth);

Q_SIGNALS:
    // The encryption button: ask again, with the head already read.
    void encryptionInfoRequested(const EntryProperties &properties);
    void folderStatsRequested(const FileEntryPtr &folder);
    void exifRequested(const FileEntryPtr &entry);
    void thumbnailInvalidationRequested(const FileEntryPtr &entry);

private:
    EntryProperties m_properties;
    QLabel *m_title;
    QLabel *m_text;
    QLabel *m_headers = nullptr;
    QWidget *m_tag = nullptr;
    QToolButton *m_encryption = nullptr;
    QPushButton *m_stats = nullptr;
    QToolButton *m_exif = nullptr;
    QToolButton *m_invalidate = nullptr;
};

// The "Properties" action: shows "Loading..." while the texts are gathered on a worker, then
// opens the dialog (without waiting for it). Failures are logged and toasted; no dialog then.
// operations: the shared S3 side, used by "Stats" (a private one when absent).
void buildEntryPropertiesText(QWidget *context, const StorageProfile &profile, const FileEntryPtr &entry,
    std::optional<S3ObjectStat> head = std::nullopt, bool withEncryptionInfo = false,
    StorageOperations *operations = nullptr);

} // namespace halvane
