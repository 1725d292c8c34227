/*
 * Shows how much of a file has been fetched, as a card inside the loading overlay with a cancel
 * button. The caller gets a handle with two functions: one passes received byte counts down to the
 * progress line, the other hides the overlay. Cancelling only calls the caller's function; the
 * card stays until the handle is closed or the overlay goes for another reason.
 */
#include "shell/filebrowser/ui/file_fetch_progress_card.h"

#include "browser/entries/entry_paths.h"
#include "browser/entries/entry_types.h"
#include "shell/filebrowser/ui/file_type_icon.h"
#include "shell/text_params.h"
#include "shell/ui/feedback/loading_overlay.h"
#include "shell/ui/window/svg_icon.h"
#include "transfers/transfer_stats.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace halvane {

FileFetchProgressLine::FileFetchProgressLine(const FileEntry &entry, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fileFetchProgressLine"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Without a size above 0 there is no percentage to work out, so the total, the bar and the
    // label all stay unset. The other methods rely on these three being set together or not at
    // all.
    if (!entry.file_size || *entry.file_size <= 0)
        return;
    m_total = *entry.file_size;
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(4);
    m_text = new QLabel(this);
    QFont font = m_text->font();
    font.setPixelSize(13);
    m_text->setFont(font);
    layout->addWidget(m_bar);
    layout->addWidget(m_text);
    // Fills the label at once, so that it reads 0% before the first bytes arrive.
    setLoadedBytes(0);
}

// Takes the running total, not the bytes added since the last call. For an entry of unknown size
// it does nothing.
void FileFetchProgressLine::setLoadedBytes(qint64 bytes)
{
    if (!m_total)
        return;
    // Rounding down keeps 100% back until all bytes are there: 1999 of 2000 gives 99.
    const int percent = int(std::floor(double(bytes) / double(*m_total) * 100));
    // The count can pass the total, so the bar is held within its range while the label keeps the
    // computed number: 2500 of 2000 fills the bar and reads 125%.
    m_bar->setValue(std::clamp(percent, 0, 100));
    m_text->setText(fillTextParams(QStringLiteral(":current of :total (:percentage%) loaded"),
        { { QStringLiteral("current"), formatByteSize(bytes) },
            { QStringLiteral("total"), formatByteSize(*m_total) },
            { QStringLiteral("percentage"), QString::number(percent) } }));
}

QString FileFetchProgressLine::text() const
{
    return m_text ? m_text->text() : QString();
}

std::optional<int> FileFetchProgressLine::barPercent() const
{
    return m_bar ? std::optional<int>(m_bar->value()) : std::nullopt;
}

FileFetchProgressCard::FileFetchProgressCard(
    const FileEntry &entry, std::function<void()> onCancel, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fileFetchProgressCard"));
    setMinimumWidth(320);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(15);
    auto *icon = new QLabel(this);
    // Listed entries carry their type; a bare one is typed by its extension.
    const std::optional<QString> type
        = entry.type ? entry.type : entryTypeForExtension(lowerExtension(entry.displayName()));
    icon->setPixmap(fileTypeIcon(type, SvgFileTypeThumbSize::small, 38, devicePixelRatioF()));
    icon->setFixedSize(38, 38);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->setSpacing(4);
    m_name = new QLabel(entry.displayName(), this);
    m_name->setObjectName(QStringLiteral("fileFetchName"));
    m_name->setWordWrap(true);
    // Long names wrap, but the label takes up no more than three lines of height.
    m_name->setMaximumHeight(m_name->fontMetrics().lineSpacing() * 3);
    top->addWidget(m_name, 1);
    m_close = new QToolButton(this);
    m_close->setIcon(svgIcon(QStringLiteral("close")));
    m_close->setIconSize(QSize(20, 20));
    m_close->setAutoRaise(true);
    m_close->setToolTip(QStringLiteral("Cancel"));
    m_close->setAccessibleName(QStringLiteral("Cancel"));
    // The function may be empty, and calling an empty std::function throws, hence the test.
    connect(m_close, &QToolButton::clicked, this, [onCancel = std::move(onCancel)] {
        if (onCancel)
            onCancel();
    });
    top->addWidget(m_close, 0, Qt::AlignTop);
    column->addLayout(top);
    m_line = new FileFetchProgressLine(entry, this);
    column->addWidget(m_line);
    row->addLayout(column, 1);
}

QString FileFetchProgressCard::nameText() const
{
    return m_name->text();
}

// Both functions in the returned handle are empty when the overlay is already in use, so callers
// must test them before calling.
OpenFetchCard showFileFetchProgressCard(const FileEntry &entry, std::function<void()> cancel)
{
    OpenFetchCard handle;
    // The one overlay is taken by other work: the fetch runs without its card.
    if (loadingOverlayShown())
        return handle;
    // The card is made without a parent and handed to the overlay as its content.
    auto *card = new FileFetchProgressCard(entry, std::move(cancel));
    QPointer<FileFetchProgressCard> shown(card);
    (void)showLoadingOverlay({ .customContent = card });
    // Bytes can still arrive after the overlay has gone and taken the card with it; the guarded
    // pointer turns such late calls into nothing.
    handle.progress = [shown](qint64 bytes) {
        if (shown)
            shown->line()->setLoadedBytes(bytes);
    };
    // The overlay goes after the frame in which the fetch ended.
    handle.close = [] { QTimer::singleShot(0, QCoreApplication::instance(), [] { hideLoadingOverlay(); }); };
    return handle;
}

} // namespace halvane
