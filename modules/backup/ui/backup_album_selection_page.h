#pragma once

#include "backup/backup_state.h"
#include "backup/ui/backup_screens.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QStringListModel;

namespace halvane {

class AlbumInfoCard;
class FlowRow;

// "/backupAlbumSelection": the picture folders, the chosen albums as chips, the totals, and every
// device album as a card with a search box. A card's click includes, its double click excludes.
class BackupAlbumSelectionPage : public QWidget
{
    Q_OBJECT

public:
    BackupAlbumSelectionPage(const BackupScreens &screens, QWidget *parent = nullptr);

    QList<AlbumInfoCard *> cards() const { return m_cards; }
    QLineEdit *searchField() const { return m_search; }
    QLabel *totalsLabel() const { return m_totals; }
    QWidget *chips() const { return m_chips; }

    void toggleAlbumInclusion(const BackupAlbum &album);
    void toggleAlbumExclusion(const BackupAlbum &album);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild(const BackupState &state);
    void rebuildFolders();
    void showBackupAllMediaDialog(const BackupAlbum &album);
    void addPictureFolder();
    void removePictureFolder();

    BackupScreens m_screens;
    QLabel *m_totals = nullptr;
    QLabel *m_header = nullptr;
    QLineEdit *m_search = nullptr;
    QWidget *m_chips = nullptr;
    QHBoxLayout *m_chipsLayout = nullptr;
    QWidget *m_strip = nullptr;
    QHBoxLayout *m_stripLayout = nullptr;
    QLabel *m_spinner = nullptr;
    QListView *m_folders = nullptr;
    QStringListModel *m_folderModel = nullptr;
    QList<AlbumInfoCard *> m_cards;
    QList<BackupAlbum> m_shownAlbums;
    bool m_opened = false;
};

} // namespace halvane
