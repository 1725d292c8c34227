#pragma once

#include "browser/file_entry.h"

#include <QString>
#include <QWidget>

class QTextEdit;
class QPushButton;
class QStackedLayout;

namespace halvane {

struct PreviewViewerContext;

// Text and markdown: shown selectable, and on pages that allow it edited and saved back to the
// bucket as one upload ("File saved"). Load errors show in the not-available card; a failed save
// keeps the editor open with its text.
class TextViewerPage : public QWidget
{
    Q_OBJECT

public:
    TextViewerPage(const FileEntry &entry, const PreviewViewerContext &context, bool disableEdit = false,
        QWidget *parent = nullptr);
    ~TextViewerPage() override;

    bool isLoading() const { return m_loading; }
    bool isEditing() const { return m_editing; }
    QString text() const { return m_text; }
    std::optional<QString> errorText() const { return m_error; }
    QString batchId() const { return m_batchId; }
    // Absent on offline and shared-link pages.
    QPushButton *actionButton() const { return m_button; }
    QTextEdit *editor() const { return m_editor; }

Q_SIGNALS:
    void loaded();
    void saveFinished(bool ok);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void load();
    void save();
    void setLoading(bool loading);
    void placeButton();
    void refresh();

    FileEntry m_entry;
    const PreviewViewerContext &m_context;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_spinner = nullptr;
    QWidget *m_errorCard = nullptr;
    QTextEdit *m_editor = nullptr;
    QPushButton *m_button = nullptr;
    bool m_loading = true;
    bool m_editing = false;
    QString m_text;
    std::optional<QString> m_error;
    QString m_batchId;
};

} // namespace halvane
