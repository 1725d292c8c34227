/*
 * Shows a text entry read-only and, where allowed, lets the user edit and upload it. The
 * constructor builds the widgets and defers load(), which takes the text from the offline copy or
 * the loadText hook. The editor's changes are mirrored into m_text, and save() uploads that.
 * Loading, editing and error state decide in refresh() which widget of the stack is on top and
 * what the single button says, so a change to any of them has to be followed by refresh(), mostly
 * through setLoading().
 */
#include "media/ui/text_viewer_page.h"

#include "browser/entries/entry_paths.h"
#include "core/logging/logger.h"
#include "core/util/when_finished.h"
#include "media/media_cache.h"
#include "media/preview_content.h"
#include "media/ui/preview_not_available_card.h"
#include "media/ui/preview_viewer_context.h"
#include "shell/ui/feedback/loading_spinner.h"

#include <QDateTime>
#include <QFile>
#include <QPushButton>
#include <QRandomGenerator>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace halvane {

namespace {

// Twelve characters drawn from 62 letters and digits. The upper limit of bounded() is exclusive,
// so the index runs from 0 to 61.
QString randomBatchId()
{
    static const QString letters
        = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString id;
    for (int i = 0; i < 12; ++i)
        id += letters[int(QRandomGenerator::system()->bounded(letters.size()))];
    return id;
}

// 14-unit type, 0.25 letter spacing, 1.4 line height.
void styleText(QTextEdit *editor)
{
    QFont font = editor->font();
    font.setPixelSize(14);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.25);
    editor->setFont(font);
    // White on the dark theme, black on the light one.
    QPalette palette = editor->palette();
    // Lightness runs from 0 to 255, so a window colour of 30 counts as dark and gets white text,
    // one of 240 gets black.
    const bool dark = palette.color(QPalette::Window).lightness() < 128;
    palette.setColor(QPalette::Text, dark ? Qt::white : Qt::black);
    editor->setPalette(palette);
    // Line height belongs to the text blocks that exist now, so this has to run after the text is
    // set. Merging changes the line height alone and keeps the blocks' other properties.
    QTextBlockFormat format;
    format.setLineHeight(140, QTextBlockFormat::ProportionalHeight);
    QTextCursor cursor(editor->document());
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(format);
    editor->document()->setDocumentMargin(10);
}

} // namespace

TextViewerPage::TextViewerPage(
    const FileEntry &entry, const PreviewViewerContext &context, bool disableEdit, QWidget *parent)
    : QWidget(parent)
    , m_entry(entry)
    , m_context(context)
    , m_stack(new QStackedLayout(this))
    , m_batchId(randomBatchId())
{
    setObjectName(QStringLiteral("TextViewerPage"));
    m_spinner = new LoadingSpinner(this);
    m_stack->addWidget(m_spinner);

    m_editor = new QTextEdit(this);
    m_editor->setObjectName(QStringLiteral("TextViewerEditor"));
    m_editor->setAccessibleName(entry.displayName());
    m_editor->setAcceptRichText(false);
    m_editor->setReadOnly(true);
    // Set after setReadOnly(), which resets the interaction flags itself; the other way round,
    // selecting by keyboard would be lost.
    m_editor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_stack->addWidget(m_editor);
    connect(m_editor, &QTextEdit::textChanged, this, [this] { m_text = m_editor->toPlainText(); });

    // Offline and shared-link pages, and callers that disable editing, get no button at all, so
    // m_button stays null and is checked wherever it is used.
    if (!context.offlinePage && !context.sharedLinkPage && !disableEdit) {
        // A plain child of the page, not part of the stack, so that it can float over the editor.
        // placeButton() positions it by hand.
        m_button = new QPushButton(QStringLiteral("Edit"), this);
        m_button->setObjectName(QStringLiteral("TextViewerAction"));
        m_button->setMinimumHeight(40);
        m_button->setCursor(Qt::PointingHandCursor);
        const QColor accent = palette().color(QPalette::Highlight);
        m_button->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 20px;"
                           " padding: 0 24px; font-weight: bold; }"
                           "QPushButton:disabled { background: %3; }")
                .arg(accent.name(), palette().color(QPalette::HighlightedText).name(),
                    palette().color(QPalette::Mid).name()));
        m_button->setVisible(false);
        connect(m_button, &QPushButton::clicked, this, [this] {
            // One button plays both parts: the first click starts editing, the next one saves.
            // save() ends edit mode on success.
            if (!m_editing) {
                m_editing = true;
                m_editor->setReadOnly(false);
                m_editor->setTextInteractionFlags(Qt::TextEditorInteraction);
                m_editor->setFocus();
                refresh();
            } else {
                save();
            }
        });
        // Once per page, with the time it was shown.
        if (m_context.addActiveBatch)
            m_context.addActiveBatch(m_batchId);
    }
    refresh();
    // Runs once control is back in the event loop, so whoever made the page can connect to
    // loaded() first. An offline page would otherwise emit it inside the constructor.
    QTimer::singleShot(0, this, &TextViewerPage::load);
}

TextViewerPage::~TextViewerPage() = default;

void TextViewerPage::load()
{
    // Each way through load() ends here once, with either a text or an error. Passing no error
    // also clears m_error.
    const auto finish = [this](const std::optional<QString> &text, const std::optional<QString> &error) {
        m_error = error;
        if (text) {
            m_editor->setPlainText(*text);
            styleText(m_editor);
            // Assigned last, because the two calls above can emit textChanged, which stores the
            // editor's version. toPlainText() can differ from the source, for example in line
            // endings, so m_text holds the text as loaded until the user edits it.
            m_text = *text;
        }
        setLoading(false);
        Q_EMIT loaded();
    };
    if (m_context.offlinePage) {
        const QString path = m_context.offlineCopyPath ? m_context.offlineCopyPath(m_entry) : QString();
        QFile file(path);
        // No hook, an empty path and a file that can't be opened all end in the same message. An
        // offline page doesn't fall back to loadText.
        if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
            return finish(std::nullopt, QStringLiteral("Missing offline file"));
        return finish(decodeLenientUtf8(file.readAll()), std::nullopt);
    }
    if (!m_context.content.loadText)
        return finish(std::nullopt, QStringLiteral("File preview not available"));
    whenFinished(
        m_context.content.loadText(m_entry), this,
        [finish](const QString &text) { finish(text, std::nullopt); },
        [finish](const QString &error) { finish(std::nullopt, error); });
}

void TextViewerPage::save()
{
    // Disables the button, so a second save can't start during the upload. m_editing is still
    // true, so refresh() keeps the editor in view instead of the spinner.
    setLoading(true);
    const QString type = lowerExtension(entryDecryptedPath(m_entry));
    const QByteArray bytes = m_text.toUtf8();
    const auto done = [this](const std::optional<QString> &failure) {
        // On failure edit mode stays on, so the user's text is kept and Save can be pressed again.
        // m_error is left alone, as it would make refresh() replace the editor with the error
        // card.
        if (failure) {
            Logger::get(QLatin1String(kInstanceLoggerName))
                .warning(QStringLiteral("Text preview error: ") + *failure);
            if (m_context.showErrorToast)
                m_context.showErrorToast(this, *failure);
        } else {
            m_editing = false;
            m_editor->setReadOnly(true);
            m_editor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            if (m_context.showUploadsFinished)
                m_context.showUploadsFinished(this, QStringLiteral("File saved"));
        }
        if (m_context.removeActiveBatch)
            m_context.removeActiveBatch(m_batchId);
        // Comes after the change to m_editing, because refresh() takes the button's label from it.
        setLoading(false);
        Q_EMIT saveFinished(!failure);
    };
    // Goes through done() rather than just returning, so that the loading state is taken back and
    // saveFinished() is emitted.
    if (!m_context.content.uploadBytes)
        return done(QStringLiteral("Saving is not available here"));
    whenFinished(
        m_context.content.uploadBytes(entryDecryptedPath(m_entry), bytes, m_batchId, type), this,
        [done] { done(std::nullopt); }, [done](const QString &error) { done(error); });
}

void TextViewerPage::setLoading(bool loading)
{
    m_loading = loading;
    refresh();
}

void TextViewerPage::refresh()
{
    // The spinner is for the first load only; a save counts as loading too, but happens while
    // editing. An error comes next, and the editor is what remains.
    if (m_loading && !m_editing) {
        m_stack->setCurrentWidget(m_spinner);
    } else if (m_error) {
        // Built on the first error and reused afterwards, so it keeps the message it was made
        // with.
        if (!m_errorCard) {
            m_errorCard = centredNotAvailableCard(m_entry, m_error, &m_context, this);
            m_stack->addWidget(m_errorCard);
        }
        m_stack->setCurrentWidget(m_errorCard);
    } else {
        m_stack->setCurrentWidget(m_editor);
    }
    if (m_button) {
        m_button->setText(m_editing ? QStringLiteral("Save") : QStringLiteral("Edit"));
        // During a save the button stays visible but disabled; during the first load and on an
        // error it is hidden.
        m_button->setVisible(!m_error && (!m_loading || m_editing));
        m_button->setEnabled(!m_loading);
        m_button->raise();
        // "Save" and "Edit" can differ in width, so a new label means placing the button again.
        placeButton();
    }
}

void TextViewerPage::placeButton()
{
    if (!m_button)
        return;
    m_button->adjustSize();
    // At least 96 by 40, kept 16 pixels from the right and bottom edges. A hint 60 wide gives
    // max(96, 84) = 96, so on a page 800 wide the button starts at x = 800 - 96 - 16 = 688.
    const QSize size(
        std::max(96, m_button->sizeHint().width() + 24), std::max(40, m_button->sizeHint().height()));
    m_button->setGeometry(
        width() - size.width() - 16, height() - size.height() - 16, size.width(), size.height());
}

void TextViewerPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout manages the button, so it would stay at its old place when the page changes size.
    placeButton();
}

} // namespace halvane
