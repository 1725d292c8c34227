#pragma once

#include "backup/backup_state.h"

#include <QFrame>

class QLabel;
class QToolButton;

namespace halvane {

class PhotoLibrary;

// One device album on the selection page: its picture, the included/excluded badge, the name,
// the asset count and the preview button. A click includes, a double click excludes; Enter and
// Shift+Enter do the same from the keyboard.
class AlbumInfoCard : public QFrame
{
    Q_OBJECT

public:
    AlbumInfoCard(const BackupAlbum &album, std::shared_ptr<PhotoLibrary> library, QWidget *parent = nullptr);

    const BackupAlbum &album() const { return m_album; }
    void setBadge(bool included, bool excluded);
    QLabel *badge() const { return m_badge; }
    QLabel *countLabel() const { return m_count; }

Q_SIGNALS:
    void includeToggled(const halvane::BackupAlbum &album);
    void excludeToggled(const halvane::BackupAlbum &album);
    void previewRequested(const QString &albumId);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    BackupAlbum m_album;
    QLabel *m_badge = nullptr;
    QLabel *m_count = nullptr;
    bool m_pendingClick = false;
};

} // namespace halvane
