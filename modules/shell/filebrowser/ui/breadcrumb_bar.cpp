/*
 * Turns a listing page into a path of crumbs and lays them out as a row of buttons that navigate
 * on click and take dropped entries. The bar keeps the crumb list and rebuilds its widgets from it
 * in relayout, when its width changes or the ellipsis is pressed. visibleCrumbIndices picks the
 * crumbs to show from measured text widths. A row wider than the bar sits in a scroll area without
 * visible scroll bars, which is moved to its end after each layout.
 */
#include "shell/filebrowser/ui/breadcrumb_bar.h"

#include "browser/entries/entry_completion.h"
#include "browser/listing_page_source.h"
#include "shell/filebrowser/entry_list_model.h"
#include "shell/filebrowser/listing_rules.h"
#include "shell/filebrowser/ui/entry_item_delegate.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

namespace halvane {

namespace {

const QString kEllipsis = QStringLiteral("\u2026");
const QString kSeparator = QStringLiteral("\u203A");

class CrumbButton : public QToolButton
{
public:
    CrumbButton(const QString &label, std::function<void(const QString &)> onDrop, QWidget *parent)
        : QToolButton(parent)
        , m_onDrop(std::move(onDrop))
    {
        setText(label);
        setAutoRaise(true);
        setCursor(Qt::PointingHandCursor);
        // Without a callback the button refuses drops, so the drag handlers are not reached and
        // dropEvent can call m_onDrop unchecked.
        setAcceptDrops(bool(m_onDrop));
        setStyleSheet(QStringLiteral("QToolButton { padding: 2px 6px; border-radius: 6px; }"));
    }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (!event->mimeData()->hasFormat(QString::fromLatin1(EntryListModel::entryKeyMimeType))) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        // A new style sheet replaces the old one whole, so padding and radius are repeated to keep
        // the button's size while hovered.
        setStyleSheet(QStringLiteral("QToolButton { padding: 2px 6px; border-radius: 6px; background: %1; }")
                .arg(dropHoverColor(palette()).name()));
    }
    void dragLeaveEvent(QDragLeaveEvent *) override { clearHover(); }
    void dropEvent(QDropEvent *event) override
    {
        // Qt sends no leave event after a drop, so the highlight has to be cleared here too.
        clearHover();
        event->acceptProposedAction();
        m_onDrop(QString::fromUtf8(event->mimeData()->data(QString::fromLatin1(EntryListModel::entryKeyMimeType))));
    }

private:
    void clearHover() { setStyleSheet(QStringLiteral("QToolButton { padding: 2px 6px; border-radius: 6px; }")); }
    std::function<void(const QString &)> m_onDrop;
};

} // namespace

QList<BreadcrumbEntry> breadcrumbsFor(const ListingPageSource &page)
{
    QList<BreadcrumbEntry> crumbs { { QString(), page.title } };
    if (!page.folder)
        return crumbs;
    for (const auto &ancestor : ancestorFolderEntries(*page.folder))
        crumbs.append({ ancestor->id, ancestor->displayName() });
    QString label = page.folder->displayName();
    if (label.isEmpty()) {
        // A nameless folder is labelled by the last segment of its key: "a/b/" becomes "a/b" and
        // gives "Folder b". The trailing slashes go first, as the last section would otherwise be
        // empty.
        QString key = page.folder->id;
        while (key.endsWith(QLatin1Char('/')))
            key.chop(1);
        label = QStringLiteral("Folder ") + key.section(QLatin1Char('/'), -1);
    }
    crumbs.append({ page.folder->id, label });
    return crumbs;
}

BreadcrumbBar::BreadcrumbBar(QList<BreadcrumbEntry> crumbs, TapCallback onTap, DropCallback onDrop, QWidget *parent)
    : QWidget(parent)
    , m_crumbs(std::move(crumbs))
    , m_onTap(std::move(onTap))
    , m_onDrop(std::move(onDrop))
    , m_scroll(new QScrollArea(this))
    , m_row(new QWidget)
    , m_rowLayout(new QHBoxLayout(m_row))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The crumbs are the controls; the area around them is no nameless stop for Tab.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the row grow to the viewport's width, which gives the trailing stretch its room.
    // setWidget then takes ownership of m_row, created without a parent.
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_row);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_row->setAutoFillBackground(false);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    setMinimumWidth(40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void BreadcrumbBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A change of height alone keeps the widgets; only a width other than the last one laid out
    // rebuilds them.
    if (width() != m_laidOutWidth)
        relayout(width());
}

void BreadcrumbBar::relayout(int width)
{
    m_laidOutWidth = width;
    // A layout item does not own its widget, so both are deleted. The trailing stretch has no
    // widget, and deleting null does nothing.
    while (auto *item = m_rowLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_buttons.clear();
    m_ellipsis = nullptr;

    // One font serves for measuring and for each widget, so the widths given to
    // visibleCrumbIndices belong to the text as drawn. A lone root crumb is set 1.3 times larger,
    // like a heading.
    QFont crumbFont = font();
    if (m_crumbs.size() > 1)
        crumbFont.setPixelSize(16);
    else
        crumbFont.setPointSizeF(crumbFont.pointSizeF() * 1.3);
    const QFontMetrics metrics(crumbFont);
    QStringList labels;
    for (const auto &crumb : m_crumbs)
        labels.append(crumb.label);
    const QList<int> shown = visibleCrumbIndices(labels, width, m_expanded,
        [&](const QString &text) { return metrics.horizontalAdvance(text); });

    // Separators go before each item but the first: indices 0, -1, 4 give the root, the ellipsis
    // and the fifth crumb with two separators.
    for (int position = 0; position < shown.size(); ++position) {
        if (position > 0) {
            auto *separator = new QLabel(kSeparator, m_row);
            separator->setFont(crumbFont);
            separator->setContentsMargins(4, 0, 4, 0);
            m_rowLayout->addWidget(separator);
        }
        const int index = shown.at(position);
        if (index < 0) {
            auto *more = new QToolButton(m_row);
            more->setText(kEllipsis);
            more->setFont(crumbFont);
            more->setAutoRaise(true);
            more->setToolTip(QStringLiteral("Show the whole path"));
            connect(more, &QToolButton::clicked, this, [this] {
                // Not reset anywhere, so later resizes keep showing the whole path.
                m_expanded = true;
                relayout(m_laidOutWidth);
                QTimer::singleShot(0, this, &BreadcrumbBar::scrollToEnd);
            });
            m_ellipsis = more;
            m_rowLayout->addWidget(more);
            continue;
        }
        const BreadcrumbEntry crumb = m_crumbs.at(index);
        // Compared by index in the full path, not by position in the row. The last crumb is the
        // current folder: it gets no click handler but still takes drops.
        const bool last = index == m_crumbs.size() - 1;
        auto *button = new CrumbButton(crumb.label,
            m_onDrop ? std::function<void(const QString &)>([this, crumb](const QString &key) { m_onDrop(crumb, key); })
                     : std::function<void(const QString &)>(),
            m_row);
        button->setFont(crumbFont);
        if (!last)
            connect(button, &QToolButton::clicked, this, [this, crumb, index] {
                if (m_onTap)
                    m_onTap(crumb, index == 0);
            });
        else
            button->setCursor(Qt::ArrowCursor);
        m_buttons.append(button);
        m_rowLayout->addWidget(button);
    }
    m_rowLayout->addStretch(1);
    // Deferred to the event loop because the scroll bar's range is updated only once the new row
    // has been laid out.
    QTimer::singleShot(0, this, &BreadcrumbBar::scrollToEnd);
}

QStringList BreadcrumbBar::shownLabels() const
{
    QStringList labels;
    for (int i = 0; i < m_rowLayout->count(); ++i) {
        auto *widget = m_rowLayout->itemAt(i)->widget();
        // The crumbs and the ellipsis are both tool buttons. Separators are labels and the stretch
        // has a null widget, so the cast skips them.
        if (auto *button = qobject_cast<QToolButton *>(widget))
            labels.append(button->text());
    }
    return labels;
}

void BreadcrumbBar::scrollToEnd()
{
    QScrollBar *bar = m_scroll->horizontalScrollBar();
    // Nothing to do when the row fits (maximum 0) or already stands at its end.
    if (bar->maximum() <= bar->value())
        return;
    // No start value is set, so the animation begins at the bar's current position.
    auto *animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(200);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setEndValue(bar->maximum());
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace halvane
