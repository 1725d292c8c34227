#include "browser/ui/delete_confirm_dialog.h"

#include "browser/browser_controller.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace halvane {

DeleteConfirmDialog::DeleteConfirmDialog(const StorageProfile &profile, qsizetype entryCount, QWidget *parent)
    : QDialog(parent)
    , m_message(new QLabel(deleteConfirmMessage(profile, entryCount > 1), this))
    , m_delete(new QPushButton(QStringLiteral("Delete"), this))
{
    setWindowTitle(QStringLiteral("Confirm deletion"));
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 800;
    m_message->setWordWrap(true);
    m_message->setMaximumWidth(qMin(450, int(0.9 * screenWidth)));

    auto *heading = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_TrashIcon).pixmap(24, 24));
    icon->setAccessibleName(QStringLiteral("Delete"));
    heading->addWidget(icon);
    heading->addWidget(new QLabel(QStringLiteral("Confirm deletion"), this), 1);

    auto *buttons = new QHBoxLayout;
    if (offersHardDelete(profile)) {
        m_hardDelete = new QPushButton(QStringLiteral("Hard delete"), this);
        QPalette palette = m_hardDelete->palette();
        palette.setColor(QPalette::ButtonText, QColor(0xb3, 0x26, 0x1e));
        m_hardDelete->setPalette(palette);
        buttons->addWidget(m_hardDelete);
        connect(m_hardDelete, &QPushButton::clicked, this, [this] {
            m_choice = Choice::hardDelete;
            accept();
        });
    }
    buttons->addStretch(1);
    // The way out besides Escape, the same wherever the confirmation opens.
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_delete);
    m_delete->setDefault(true);
    connect(m_delete, &QPushButton::clicked, this, [this] {
        m_choice = Choice::remove;
        accept();
    });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(heading);
    layout->addWidget(m_message);
    layout->addLayout(buttons);
}

} // namespace halvane
