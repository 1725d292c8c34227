/*
 * Builds the storage tile from one profile and the shell's actions, all in the constructor. The
 * summary decides the heading, the fetch hint, the bar and the lines, while the actions decide
 * between spinner, refresh button and neither. Nothing here updates a finished tile, so new
 * figures need a new one. The refresh button and the hint both lead to refresh(), which starts the
 * fetch and reports a failure as a toast. Widgets that were not needed stay null, and callers of
 * the accessors must expect that.
 */
#include "shell/ui/window/storage_usage_tile.h"

#include "core/util/when_finished.h"
#include "profiles/storage_profile.h"
#include "shell/storage_usage_summary.h"
#include "shell/ui/feedback/loading_spinner.h"
#include "shell/ui/feedback/toasts.h"
#include "shell/ui/routing/app_services.h"
#include "shell/ui/window/svg_icon.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace halvane {

// Integer division drops the remainder, so 119 seconds read "1 minute ago" and 90000 seconds "1
// day ago". A negative age, as after the clock was set back, falls under the first test and reads
// "just now".
QString relativeAgeText(qint64 seconds)
{
    const auto phrase = [](qint64 n, const char *unit) {
        return QString::number(n) + QLatin1Char(' ') + QLatin1String(unit) + (n == 1 ? "" : "s")
            + QStringLiteral(" ago");
    };
    if (seconds < 60)
        return QStringLiteral("just now");
    if (seconds < 3600)
        return phrase(seconds / 60, "minute");
    if (seconds < 86400)
        return phrase(seconds / 3600, "hour");
    return phrase(seconds / 86400, "day");
}

StorageUsageTile::StorageUsageTile(
    const StorageProfile &profile, const ShellActions *actions, QWidget *parent)
    : QWidget(parent)
    , m_actions(actions)
{
    setObjectName(QStringLiteral("storageUsageTile"));
    const auto summary = storageUsageSummary(profile);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(6);

    auto *head = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(svgIcon(QStringLiteral("storage")).pixmap(20, 20));
    head->addWidget(icon);
    m_heading = new QLabel(summary.heading, this);
    m_heading->setObjectName(QStringLiteral("storageUsageHeading"));
    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);
    head->addWidget(m_heading);
    // Profiles without a fetch time get no age label. The timestamp is in seconds since the epoch,
    // like the clock it is subtracted from.
    if (profile.storageUsageFetchTimestamp) {
        auto *age = new QLabel(
            relativeAgeText(QDateTime::currentSecsSinceEpoch() - *profile.storageUsageFetchTimestamp), this);
        age->setObjectName(QStringLiteral("storageUsageAge"));
        QFont small = age->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        small.setWeight(QFont::Light);
        age->setFont(small);
        head->addWidget(age);
    }
    head->addStretch();
    const bool canRefresh = m_actions && m_actions->refreshStorageStats;
    // The callback is tested before it is called, because calling an empty std::function throws.
    const bool loading = m_actions && m_actions->storageStatsLoading && m_actions->storageStatsLoading();
    // The spinner takes the button's place, so this tile offers no second fetch while one is
    // running.
    if (loading) {
        m_spinner = new LoadingSpinner(this);
        m_spinner->setFixedSize(24, 24);
        head->addWidget(m_spinner);
    } else if (canRefresh) {
        m_refresh = new QToolButton(this);
        m_refresh->setObjectName(QStringLiteral("storageUsageRefresh"));
        m_refresh->setIcon(svgIcon(QStringLiteral("refresh")));
        m_refresh->setFixedSize(24, 24);
        m_refresh->setAutoRaise(true);
        m_refresh->setToolTip(QStringLiteral("Refresh storage figures"));
        m_refresh->setAccessibleName(QStringLiteral("Refresh storage figures"));
        connect(m_refresh, &QToolButton::clicked, this, &StorageUsageTile::refresh);
        head->addWidget(m_refresh);
    }
    column->addLayout(head);

    // The hint follows the same conditions as the refresh button, so it never appears when
    // clicking it could start nothing.
    if (summary.showFetchHint && canRefresh && !loading) {
        m_fetchHint = new QPushButton(QStringLiteral("Click to fetch stats"), this);
        m_fetchHint->setObjectName(QStringLiteral("storageUsageHint"));
        m_fetchHint->setFlat(true);
        m_fetchHint->setCursor(Qt::PointingHandCursor);
        m_fetchHint->setStyleSheet(QStringLiteral("text-align: right;"));
        m_fetchHint->setAccessibleName(QStringLiteral("Click to fetch stats"));
        connect(m_fetchHint, &QPushButton::clicked, this, &StorageUsageTile::refresh);
        column->addWidget(m_fetchHint);
    }
    if (summary.hasFigures) {
        m_bar = new QProgressBar(this);
        m_bar->setObjectName(QStringLiteral("storageUsageBar"));
        // A thousand steps move the bar more finely than whole percents: a ratio of 0.4567 becomes
        // 456.
        m_bar->setRange(0, 1000);
        // QProgressBar ignores values outside its range, so without the clamp a ratio of 1.2 would
        // leave the bar unfilled. Clamped, it shows as full.
        m_bar->setValue(int(std::clamp(summary.ratio, 0.0, 1.0) * 1000));
        m_bar->setTextVisible(false);
        m_bar->setFixedHeight(6);
        m_bar->setAccessibleName(QStringLiteral("Storage used"));
        // Without a colour from the summary, the bar keeps the palette's own highlight.
        if (summary.barColor) {
            QPalette p = m_bar->palette();
            p.setColor(QPalette::Highlight, QColor::fromRgba(*summary.barColor));
            m_bar->setPalette(p);
        }
        column->addWidget(m_bar);
        for (const auto &text : summary.lines) {
            auto *line = new QLabel(text, this);
            line->setObjectName(QStringLiteral("storageUsageLine"));
            line->setWordWrap(true);
            line->setTextInteractionFlags(Qt::TextSelectableByMouse);
            m_lines << line;
            column->addWidget(line);
        }
    }
}

QString StorageUsageTile::headingText() const
{
    return m_heading->text();
}

// Lists the texts in the order they appear: the hint first if there is one, then the figure lines.
// The heading and the age are left out.
QStringList StorageUsageTile::lineTexts() const
{
    QStringList texts;
    if (m_fetchHint)
        texts << m_fetchHint->text();
    for (auto *line : m_lines)
        texts << line->text();
    return texts;
}

void StorageUsageTile::refresh()
{
    // refresh() is public and can be called on a tile that has no button, so the action is checked
    // again here.
    if (!m_actions || !m_actions->refreshStorageStats)
        return;
    // The drawer rebuilds its tile when the stats land, so the outcome is not bound to this one.
    whenFinished(
        m_actions->refreshStorageStats(), qApp, [] {}, [](const QString &error) { showErrorToast(error); });
}

} // namespace halvane
