#pragma once

#include "browser/file_entry.h"

#include <QList>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QScrollArea;
class QAbstractButton;

namespace halvane {

class ListingPageSource;

struct BreadcrumbEntry
{
    QString key; // "" for the root
    QString label;
};

// The page's root, then each folder down to the current one; the middle crumbs fold into "…"
// when they do not fit, until "…" is pressed. Crumbs take entries dragged from the listing.
class BreadcrumbBar : public QWidget
{
    Q_OBJECT

public:
    using TapCallback = std::function<void(const BreadcrumbEntry &, bool first)>;
    using DropCallback = std::function<void(const BreadcrumbEntry &, const QString &draggedKey)>;

    BreadcrumbBar(QList<BreadcrumbEntry> crumbs, TapCallback onTap, DropCallback onDrop, QWidget *parent = nullptr);

    const QList<BreadcrumbEntry> &crumbs() const { return m_crumbs; }
    bool expanded() const { return m_expanded; }
    // The labels shown now, in order, "…" included.
    QStringList shownLabels() const;
    // Lays out for a width (normally the widget's own).
    void relayout(int width);
    QAbstractButton *ellipsisButton() const { return m_ellipsis; }
    QList<QAbstractButton *> crumbButtons() const { return m_buttons; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void scrollToEnd();

    QList<BreadcrumbEntry> m_crumbs;
    TapCallback m_onTap;
    DropCallback m_onDrop;
    bool m_expanded = false;
    int m_laidOutWidth = -1;
    QScrollArea *m_scroll;
    QWidget *m_row;
    QHBoxLayout *m_rowLayout;
    QList<QAbstractButton *> m_buttons;
    QAbstractButton *m_ellipsis = nullptr;
};

// Root crumb with the page title, one per ancestor folder, then the folder ("Folder <segment>"
// when it has no name).
QList<BreadcrumbEntry> breadcrumbsFor(const ListingPageSource &page);

} // namespace halvane
