#pragma once

#include "backup/backup_state.h"
#include "backup/ui/backup_screens.h"

#include <QStringList>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QCheckBox;
class QFileSystemWatcher;

namespace halvane {

class ObjectStore;
class Throttler;

// "/backupController": the albums chosen, the counts, the automatic and background switches with
// their constraints, and Start or Cancel. Every value comes from the controller's state.
class BackupControllerPage : public QWidget
{
    Q_OBJECT

public:
    BackupControllerPage(const BackupScreens &screens, QWidget *parent = nullptr);
    ~BackupControllerPage() override;

    QPushButton *startButton() const { return m_start; }
    QLabel *statsLabel() const { return m_stats; }
    QLabel *selectedLabel() const { return m_selected; }
    QLabel *excludedLabel() const { return m_excluded; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild(const BackupState &state);
    void watchUploadedAssets();
    void watchPictureFolders();
    void checkMediaPermissionOnOpen();
    void toggleBackgroundBackup();
    void showBatteryOptimizationsDialog();
    void showBackgroundConfigureError(const QString &key);
    void confirmReset();
    void confirmMatch();

    BackupScreens m_screens;
    QLabel *m_selected = nullptr;
    QLabel *m_excluded = nullptr;
    QLabel *m_stats = nullptr;
    QLabel *m_autoTitle = nullptr;
    QLabel *m_autoText = nullptr;
    QPushButton *m_autoButton = nullptr;
    QLabel *m_backgroundText = nullptr;
    QPushButton *m_backgroundButton = nullptr;
    QCheckBox *m_wifi = nullptr;
    QCheckBox *m_charging = nullptr;
    QPushButton *m_start = nullptr;
    QLabel *m_error = nullptr;
    std::unique_ptr<Throttler> m_recount;
    // The store whose changes recount, kept so that the page unsubscribes from that one.
    std::shared_ptr<ObjectStore> m_watchedStore;
    int m_storeListener = -1;
    // The picture folders and their albums: a folder announces no new picture the way a phone's
    // library does, so a change there recounts.
    QFileSystemWatcher *m_folderWatch = nullptr;
    std::unique_ptr<Throttler> m_folderRecount;
    QStringList m_watchedAlbums;
    bool m_opened = false;
};

} // namespace halvane
