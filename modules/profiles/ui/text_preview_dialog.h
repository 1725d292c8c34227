#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace halvane {

// A titled, selectable, read-only text with one "Close" button ("Config .ini preview").
class TextPreviewDialog : public QDialog
{
    Q_OBJECT

public:
    TextPreviewDialog(const QString &title, const QString &text, QWidget *parent = nullptr);
    QString text() const;

private:
    QPlainTextEdit *m_text;
};

} // namespace halvane
