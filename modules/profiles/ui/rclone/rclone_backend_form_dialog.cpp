#include "profiles/ui/rclone/rclone_backend_form_dialog.h"

#include "core/logging/logger.h"
#include "profiles/profile_controller.h"
#include "profiles/rclone_backends/rclone_backend_catalog.h"
#include "profiles/ui/form_text_field.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_worker.h"
#include "rclone/remotes/rclone_remote_config.h"
#include "s3/checks/connection_check.h"

#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace halvane {

RcloneBackendFormDialog::RcloneBackendFormDialog(
    const QString &type, ConnectionScreenHost host, QWidget *parent)
    : RcloneBackendFormDialog(type, RcloneBackendOptionTable::fields(type), std::move(host), parent)
{ }

RcloneBackendFormDialog::RcloneBackendFormDialog(
    const QString &type, const QList<RcloneBackendField> &fields, ConnectionScreenHost host, QWidget *parent)
    : QDialog(parent)
    , m_type(type)
    , m_definitions(fields)
    , m_host(std::move(host))
    , m_failure(new QLabel(this))
    , m_connect(new QPushButton(QStringLiteral("Connect"), this))
{
    setWindowTitle(hasBackendDisplayName(type) ? backendDisplayName(type) : QString());
    fitConnectionDialogWidth(this, parent ? parent->window() : nullptr);
    auto *content = new QWidget;
    auto *form = new QVBoxLayout(content);
    for (const RcloneBackendField &definition : m_definitions) {
        auto *field = new FormTextField(definition.label, definition.obscured, content);
        field->setObjectName(definition.parameter);
        if (definition.initialValue) {
            field->setText(*definition.initialValue);
            m_values.insert(definition.parameter, definition.initialValue);
        }
        field->setValidator([definition](const QString &text) { return definition.validate(text); });
        connect(field, &FormTextField::textChanged, this,
            [this, parameter = definition.parameter](
                const QString &text) { m_values.insert(parameter, text); });
        connect(field, &FormTextField::secretToggled, field,
            [field] { field->setSecretShown(field->edit()->echoMode() == QLineEdit::Password); });
        connect(field->edit(), &QLineEdit::returnPressed, this, [this, field] {
            const qsizetype next = m_fields.indexOf(field) + 1;
            if (next < m_fields.size())
                m_fields.at(next)->edit()->setFocus();
            else
                connectRcloneBackendFromForm();
        });
        form->addWidget(field);
        m_fields << field;
    }
    form->addStretch();
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    m_failure->setStyleSheet(QStringLiteral("color: #e5484d;"));
    m_failure->setWordWrap(true);
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_failure->hide();
    // The whole form shows without scrolling unless the window is too low for it.
    scroll->setMinimumHeight(std::min(content->sizeHint().height(), 480));
    auto *layout = new QVBoxLayout(this);
    if (!windowTitle().isEmpty())
        layout->addWidget(connectionDialogHeading(windowTitle(), this));
    layout->addWidget(scroll, 1);
    layout->addWidget(m_failure);
    layout->addWidget(m_connect, 0, Qt::AlignRight);
    m_connect->setDefault(true);
    connect(m_connect, &QPushButton::clicked, this, &RcloneBackendFormDialog::connectRcloneBackendFromForm);
}

FormTextField *RcloneBackendFormDialog::field(const QString &parameter) const
{
    for (FormTextField *candidate : m_fields) {
        if (candidate->objectName() == parameter)
            return candidate;
    }
    return nullptr;
}

QString RcloneBackendFormDialog::failureText() const
{
    return m_failure->isHidden() ? QString() : m_failure->text();
}

bool RcloneBackendFormDialog::validateBackendForm()
{
    FormTextField *firstFailing = nullptr;
    for (int i = 0; i < m_fields.size(); ++i) {
        FormTextField *field = m_fields.at(i);
        // A field that was filled in keeps its text; one never touched stays absent.
        if (m_values.contains(m_definitions.at(i).parameter) || !field->text().isEmpty())
            m_values.insert(m_definitions.at(i).parameter, field->text());
        if (!field->validate() && !firstFailing)
            firstFailing = field;
    }
    if (firstFailing)
        firstFailing->edit()->setFocus();
    return !firstFailing;
}

QFuture<std::optional<QString>> RcloneBackendFormDialog::connectRcloneBackendFromForm()
{
    if (!validateBackendForm())
        return QtFuture::makeReadyFuture(std::optional<QString>());
    const QString name = m_type + QStringLiteral("_") + randomRemoteSuffix();
    const QMap<QString, QString> parameters = backendFormParameters(m_type, m_values);
    QJsonObject json;
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it)
        json.insert(it.key(), it.value());
    m_connect->setEnabled(false);
    m_failure->hide();
    const QString type = m_type;
    const ConnectionScreenHost host = m_host;
    QPointer<RcloneBackendFormDialog> self(this);
    return runInRcloneWorker([name, type, json] {
        RcloneConfigOptions options;
        options.nonInteractive = true;
        options.obscure = true;
        rcloneConfigCreate(getRcloneBridge(), name, type, json, options);
    }).then(this, [self, host, name, type](QFuture<void> done) -> std::optional<QString> {
        try {
            done.waitForFinished();
        } catch (...) {
            // rclone's reply drops the echo of our input, so the text holds no typed value.
            const QString text = connectionFailureText(std::current_exception());
            Logger::get(QLatin1String(kInstanceLoggerName))
                .warning(QStringLiteral("Back-end create failed: ") + text);
            if (self) {
                self->m_connect->setEnabled(true);
                self->m_failure->setText(text);
                self->m_failure->show();
            }
            return std::nullopt;
        }
        host.toast(QStringLiteral("Back-end ") + name + QStringLiteral(" configured"));
        host.switchToNewProfile(newRcloneRemoteProfile(name, type)).then([self] {
            if (self)
                self->accept();
        });
        return name;
    });
}

} // namespace halvane
