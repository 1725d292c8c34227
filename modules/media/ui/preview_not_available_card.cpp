/*
 * Builds the card that stands in for a viewer: a picture, the entry's name and a message stacked
 * in a column. The context may supply the picture; otherwise a drawn folder or file icon is used.
 * centredNotAvailableCard() wraps the card in a page that can go straight into a stack.
 */
#include "media/ui/preview_not_available_card.h"

#include "media/ui/preview_icons.h"
#include "media/ui/preview_viewer_context.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace halvane {

PreviewNotAvailableCard::PreviewNotAvailableCard(const FileEntry &entry,
    const std::optional<QString> &message, const PreviewViewerContext *context, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("PreviewNotAvailableCard"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::AlternateBase);
    setMinimumWidth(100);
    // With the 20 pixel margins on both sides, the text gets at most 260 pixels and wraps beyond
    // that.
    setMaximumWidth(300);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    // The context, its callback and the callback's result may each be null; all three cases end in
    // the 64 pixel type icon.
    QWidget *thumbnail = context && context->makeThumbnail ? context->makeThumbnail(entry, this) : nullptr;
    if (!thumbnail)
        thumbnail = entryTypeIconLabel(entry, 64, this);
    layout->addWidget(thumbnail, 0, Qt::AlignHCenter);
    auto *name = new QLabel(entry.displayName(), this);
    name->setWordWrap(true);
    name->setAlignment(Qt::AlignHCenter);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    layout->addWidget(name);
    const QString fallback = entry.isFolder() ? QStringLiteral("Folder preview not available")
                                              : QStringLiteral("File preview not available");
    // Only an absent message falls back to the default text; an empty string that was passed in is
    // shown as it is.
    m_message = new QLabel(message.value_or(fallback), this);
    m_message->setWordWrap(true);
    m_message->setMinimumWidth(200);
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_message);
}

QString PreviewNotAvailableCard::message() const
{
    return m_message->text();
}

QWidget *centredNotAvailableCard(const FileEntry &entry, const std::optional<QString> &message,
    const PreviewViewerContext *context, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *layout = new QGridLayout(page);
    // The centre alignment keeps the card at its own size; without it the grid would stretch the
    // card over its cell. The page owns the card, and the parent owns the page.
    layout->addWidget(new PreviewNotAvailableCard(entry, message, context, page), 0, 0, Qt::AlignCenter);
    return page;
}

} // namespace halvane
