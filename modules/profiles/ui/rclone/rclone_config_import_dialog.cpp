#include "profiles/ui/rclone/rclone_config_import_dialog.h"

#include "profiles/ui/connection_icons.h"
#include "profiles/ui/form_text_field.h"
#include "rclone/remotes/remote_config_import.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>

namespace halvane {

RcloneConfigImportDialog::RcloneConfigImportDialog(ConnectionScreenHost host, QWidget *parent)
    : QDialog(parent)
    , m_host(std::move(host))
    , m_text(new QPlainTextEdit(this))
    , m_error(new QLabel(this))
    , m_add(new QPushButton(QStringLiteral("Add"), this))
{
    setWindowTitle(QStringLiteral("Rclone .ini or .json config"));
    fitConnectionDialogWidth(this, parent ? parent->window() : nullptr);
    auto *title = new QHBoxLayout;
    title->addWidget(new QLabel(QStringLiteral("Rclone .ini or .json config"), this), 1);
    auto *help = new QToolButton(this);
    help->setIcon(connectionIcon(QStringLiteral("help")));
    help->setToolTip(QStringLiteral("How to create Rclone config? (Web)"));
    help->setAccessibleName(help->toolTip());
    connect(help, &QToolButton::clicked, this,
        [this] { m_host.open(documentationUrl(QStringLiteral("/setup/providers/#rclone-config"))); });
    title->addWidget(help);
    m_text->setPlaceholderText(
        QStringLiteral("e.g. [myproton]\ntype = protondrive\nusername = you@example.com\n"
                       "password = <obscuredPassword>\n2fa = your2fa"));
    m_text->setAccessibleName(QStringLiteral("Rclone configuration"));
    m_text->setMinimumHeight(180);
    m_error->setStyleSheet(QStringLiteral("color: #e5484d;"));
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error->hide();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(m_add);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(title);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_error);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_add, &QPushButton::clicked, this, &RcloneConfigImportDialog::addPastedRcloneConfig);
}

QString RcloneConfigImportDialog::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

void RcloneConfigImportDialog::setError(const QString &text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

QFuture<void> RcloneConfigImportDialog::addPastedRcloneConfig()
{
    const QString text = m_text->toPlainText();
    if (text.isEmpty()) {
        setError(QStringLiteral("Config can't be empty"));
        return QtFuture::makeReadyFuture();
    }
    setError(QString());
    m_add->setEnabled(false);
    QPointer<RcloneConfigImportDialog> self(this);
    const ConnectionScreenHost host = m_host;
    return importRcloneConfigTextAsync(text).then(this, [self, host](QFuture<std::optional<QString>> done) {
        std::optional<QString> failure;
        try {
            failure = done.result();
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        if (!self)
            return;
        self->m_add->setEnabled(true);
        if (failure) {
            self->setError(*failure);
            return;
        }
        host.toast(QStringLiteral("Config added"));
        self->accept();
        // A new extra each time, so the connections page is built anew with the new remotes.
        host.go(QStringLiteral("/profiles"), std::any(QUuid::createUuid().toString()));
    });
}

} // namespace halvane
