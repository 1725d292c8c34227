#pragma once

#include "browser/file_entry.h"

#include <QFrame>
#include <QString>

#include <optional>

class QLabel;

namespace halvane {

struct PreviewViewerContext;

// The card shown where no viewer fits: the entry's small thumbnail, its name and a message
// ("Folder preview not available" / "File preview not available" unless one is given).
class PreviewNotAvailableCard : public QFrame
{
    Q_OBJECT

public:
    PreviewNotAvailableCard(const FileEntry &entry, const std::optional<QString> &message,
        const PreviewViewerContext *context, QWidget *parent = nullptr);

    QString message() const;

private:
    QLabel *m_message = nullptr;
};

// Centres the card on a page of its own.
QWidget *centredNotAvailableCard(const FileEntry &entry, const std::optional<QString> &message,
    const PreviewViewerContext *context, QWidget *parent);

} // namespace halvane
