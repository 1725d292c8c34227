#include "backup/ui/backup_album_selection_page.h"

#include "backup/backup_controller.h"
#include "backup/folder_photo_library.h"
#include "backup/ui/album_info_card.h"
#include "core/settings/preferences_store.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/window/page_app_bar.h"

#include <QDialog>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace halvane {

namespace {

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

bool sameAlbums(const QList<BackupAlbum> &a, const QList<BackupAlbum> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a[i].albumId() != b[i].albumId())
            return false;
    }
    return true;
}

} // namespace

BackupAlbumSelectionPage::BackupAlbumSelectionPage(const BackupScreens &screens, QWidget *parent)
    : QWidget(parent)
    , m_screens(screens)
{
    setObjectName(QStringLiteral("BackupAlbumSelectionPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new PageAppBar(backupText(QStringLiteral("backup_album_selection_page_select_albums")),
        PageAppBar::Leading::back, this));
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 8, 16, 16);
    scroll->setWidget(body);
    outer->addWidget(scroll);

    // The desktop's library is the picture folders chosen here.
    auto *foldersTitle = new QLabel(QStringLiteral("Picture folders"), body);
    QFont bold = foldersTitle->font();
    bold.setBold(true);
    foldersTitle->setFont(bold);
    column->addWidget(foldersTitle);
    auto *foldersRow = new QHBoxLayout;
    m_folderModel = new QStringListModel(this);
    m_folders = new QListView(body);
    m_folders->setModel(m_folderModel);
    m_folders->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_folders->setMaximumHeight(84);
    m_folders->setAccessibleName(QStringLiteral("Picture folders"));
    foldersRow->addWidget(m_folders, 1);
    auto *folderButtons = new QVBoxLayout;
    auto *add = new QPushButton(QStringLiteral("Add folder"), body);
    auto *remove = new QPushButton(QStringLiteral("Remove folder"), body);
    connect(add, &QPushButton::clicked, this, &BackupAlbumSelectionPage::addPictureFolder);
    connect(remove, &QPushButton::clicked, this, &BackupAlbumSelectionPage::removePictureFolder);
    folderButtons->addWidget(add);
    folderButtons->addWidget(remove);
    folderButtons->addStretch(1);
    foldersRow->addLayout(folderButtons);
    column->addLayout(foldersRow);

    column->addWidget(
        new QLabel(backupText(QStringLiteral("backup_album_selection_page_selection_info")), body));
    m_chips = new QWidget(body);
    m_chipsLayout = new QHBoxLayout(m_chips);
    m_chipsLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_chips);

    auto *totals = new QFrame(body);
    totals->setFrameShape(QFrame::StyledPanel);
    auto *totalsLayout = new QVBoxLayout(totals);
    m_totals = new QLabel(totals);
    totalsLayout->addWidget(m_totals);
    column->addWidget(totals);

    m_header = new QLabel(body);
    m_header->setFont(bold);
    column->addWidget(m_header);
    column->addWidget(new QLabel(backupText(QStringLiteral("backup_album_selection_page_albums_tap")), body));
    m_search = new QLineEdit(body);
    m_search->setPlaceholderText(QStringLiteral("Search"));
    m_search->setAccessibleName(QStringLiteral("Search"));
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::textChanged, this,
        [this](const QString &text) { m_screens.controller->setDisplayedAlbums(text); });
    column->addWidget(m_search);

    auto *stripScroll = new QScrollArea(body);
    stripScroll->setFixedHeight(290);
    stripScroll->setWidgetResizable(true);
    stripScroll->setFrameShape(QFrame::NoFrame);
    stripScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip = new QWidget(stripScroll);
    m_stripLayout = new QHBoxLayout(m_strip);
    m_stripLayout->setContentsMargins(0, 0, 0, 0);
    stripScroll->setWidget(m_strip);
    m_spinner = new QLabel(QStringLiteral("Loading…"), body);
    m_spinner->setAlignment(Qt::AlignCenter);
    column->addWidget(m_spinner);
    column->addWidget(stripScroll);
    column->addStretch(1);

    connect(m_screens.controller, &BackupController::stateChanged, this, &BackupAlbumSelectionPage::rebuild);
    rebuildFolders();
    rebuild(m_screens.controller->state());
}

void BackupAlbumSelectionPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    m_screens.controller->reloadBackupInfo().onFailed(
        this, [] { showErrorToast(QStringLiteral("Failed to load the albums")); });
}

void BackupAlbumSelectionPage::rebuildFolders()
{
    m_folderModel->setStringList(pictureFolders(m_screens.preferences));
}

void BackupAlbumSelectionPage::addPictureFolder()
{
    auto *dialog = new QFileDialog(this, QStringLiteral("Add a picture folder"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &folder) {
        if (!m_screens.preferences || folder.isEmpty())
            return;
        QStringList folders = pictureFolders(m_screens.preferences);
        if (!folders.contains(folder))
            folders.append(folder);
        try {
            setPictureFolders(*m_screens.preferences, folders);
        } catch (const std::exception &error) {
            showErrorToast(QString::fromUtf8(error.what()));
            return;
        }
        rebuildFolders();
        (void)m_screens.controller->reloadBackupInfo();
    });
    dialog->open();
}

void BackupAlbumSelectionPage::removePictureFolder()
{
    const QModelIndex index = m_folders->currentIndex();
    if (!index.isValid() || !m_screens.preferences)
        return;
    QStringList folders = pictureFolders(m_screens.preferences);
    folders.removeAll(index.data().toString());
    try {
        setPictureFolders(*m_screens.preferences, folders);
    } catch (const std::exception &error) {
        showErrorToast(QString::fromUtf8(error.what()));
        return;
    }
    rebuildFolders();
    (void)m_screens.controller->reloadBackupInfo();
}

void BackupAlbumSelectionPage::rebuild(const BackupState &state)
{
    clearLayout(m_chipsLayout);
    const auto addChip = [this, &state](const SelectableAlbum &album, bool included) {
        auto *chip = new QToolButton(m_chips);
        chip->setText(album.name + QStringLiteral("  ✕"));
        chip->setAccessibleName(QStringLiteral("Remove ") + album.name);
        chip->setStyleSheet(included
                ? QStringLiteral("QToolButton { background: palette(highlight); color: "
                                 "palette(highlighted-text); padding: 3px 8px; }")
                : QStringLiteral("QToolButton { background: #c62828; color: white; padding: 3px 8px; }"));
        connect(chip, &QToolButton::clicked, this, [this, album, included] {
            const BackupState &now = m_screens.controller->state();
            if (included && now.isOnlySelected(album.albumId)) {
                showBottomToast(backupText(QStringLiteral("backup_err_only_album")));
                return;
            }
            (void)m_screens.controller->removeAlbumSelection(album);
        });
        m_chipsLayout->addWidget(chip);
        (void)state;
    };
    for (const SelectableAlbum &album : state.selectedBackupAlbums)
        addChip(album, true);
    for (const SelectableAlbum &album : state.excludedBackupAlbums)
        addChip(album, false);
    m_chipsLayout->addStretch(1);

    const int candidates = int(state.candidateAssetIds.size());
    m_totals->setText(QStringLiteral("Total assets selected: %1\nRemaining to be backed up: %2")
                          .arg(candidates)
                          .arg(candidates - int(state.backedUpAssetIds.size())));
    m_header->setText(backupText(QStringLiteral("backup_album_selection_page_albums_device"))
                          .replace(QStringLiteral(":count"), QString::number(state.displayedAlbums.size())));

    m_spinner->setVisible(state.displayedAlbums.isEmpty());
    if (!sameAlbums(m_shownAlbums, state.displayedAlbums)) {
        clearLayout(m_stripLayout);
        m_cards.clear();
        m_shownAlbums = state.displayedAlbums;
        for (const BackupAlbum &album : state.displayedAlbums) {
            auto *card = new AlbumInfoCard(album, m_screens.controller->services().library, m_strip);
            connect(
                card, &AlbumInfoCard::includeToggled, this, &BackupAlbumSelectionPage::toggleAlbumInclusion);
            connect(
                card, &AlbumInfoCard::excludeToggled, this, &BackupAlbumSelectionPage::toggleAlbumExclusion);
            connect(card, &AlbumInfoCard::previewRequested, this, [this](const QString &albumId) {
                if (m_screens.push)
                    m_screens.push(QStringLiteral("/backupAlbumPreview"), albumId);
            });
            m_stripLayout->addWidget(card);
            m_cards.append(card);
        }
        m_stripLayout->addStretch(1);
    }
    for (AlbumInfoCard *card : m_cards)
        card->setBadge(state.isSelected(card->album().albumId()), state.isExcluded(card->album().albumId()));
}

void BackupAlbumSelectionPage::toggleAlbumInclusion(const BackupAlbum &album)
{
    const BackupState &state = m_screens.controller->state();
    if (state.isSelected(album.albumId())) {
        if (state.isOnlySelected(album.albumId())) {
            showBottomToast(backupText(QStringLiteral("backup_err_only_album")));
            return;
        }
        (void)m_screens.controller->removeAlbumSelection(album.album);
        return;
    }
    showBackupAllMediaDialog(album);
}

void BackupAlbumSelectionPage::toggleAlbumExclusion(const BackupAlbum &album)
{
    const BackupState &state = m_screens.controller->state();
    if (state.isExcluded(album.albumId())) {
        (void)m_screens.controller->removeAlbumSelection(album.album);
        return;
    }
    if (state.isOnlySelected(album.albumId())) {
        showBottomToast(backupText(QStringLiteral("backup_err_only_album")));
        return;
    }
    if (albumContainsAllAssets(album.albumId(), album.name())) {
        showBottomToast(QStringLiteral("Cannot exclude albums containing all assets"));
        return;
    }
    (void)m_screens.controller->setAlbumSelection(album.album, BackupSelection::exclude, false);
}

void BackupAlbumSelectionPage::showBackupAllMediaDialog(const BackupAlbum &album)
{
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("BackupAllMediaDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("📷  Backup all media?"));
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(QStringLiteral("📷  Backup all media?"), dialog));
    layout->addWidget(
        new QLabel(QStringLiteral("Would you like to include all media or only the new ones?"), dialog));
    auto *buttons = new QHBoxLayout;
    auto *onlyNew = new QPushButton(QStringLiteral("Only new"), dialog);
    auto *all = new QPushButton(QStringLiteral("All"), dialog);
    all->setDefault(true);
    QPointer<BackupController> controller(m_screens.controller);
    const SelectableAlbum stored = album.album;
    connect(onlyNew, &QPushButton::clicked, dialog, [dialog, controller, stored] {
        if (controller)
            (void)controller->setAlbumSelection(stored, BackupSelection::select, true);
        dialog->accept();
    });
    connect(all, &QPushButton::clicked, dialog, [dialog, controller, stored] {
        if (controller)
            (void)controller->setAlbumSelection(stored, BackupSelection::select, false);
        dialog->accept();
    });
    buttons->addWidget(onlyNew);
    buttons->addWidget(all);
    layout->addLayout(buttons);
    dialog->open();
}

} // namespace halvane
