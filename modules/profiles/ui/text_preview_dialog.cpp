#include "profiles/ui/text_preview_dialog.h"

#include "profiles/ui/form_text_field.h"

#include <QLabel>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace halvane {

TextPreviewDialog::TextPreviewDialog(const QString &title, const QString &text, QWidget *parent)
    : QDialog(parent)
    , m_text(new QPlainTextEdit(text, this))
{
    setWindowTitle(title);
    fitConnectionDialogWidth(this, parent ? parent->window() : nullptr);
    m_text->setReadOnly(true);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->setAccessibleName(title);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(connectionDialogHeading(windowTitle(), this));
    layout->addWidget(m_text, 1);
    layout->addWidget(close, 0, Qt::AlignRight);
}

QString TextPreviewDialog::text() const
{
    return m_text->toPlainText();
}

} // namespace halvane
