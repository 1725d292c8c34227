/*
 * Shows the hosted account's buckets and turns clicks into create and delete requests to
 * BucketsPageState. The state is the only source of data: when it emits changed(), the model
 * resets and refresh() then picks the list, the spinner or the error view. A click on a tile's
 * delete icon travels as deleteRequested() to the page, which looks the row up again and hands the
 * bucket's name to the state. After either request the page waits for the next changed() to show
 * the new list.
 */
#include "profiles/ui/s3/buckets_page.h"

#include "profiles/display_error.h"
#include "shell/ui/feedback/loading_spinner.h"
#include "shell/ui/pages/load_error_view.h"

#include "profiles/ui/connection_icons.h"
#include "profiles/ui/form_text_field.h"
#include "profiles/ui/s3/buckets_page_state.h"
#include "profiles/ui/s3/s3_connect_form_state.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace halvane {

// A moment later than now gives negative seconds and reads "just now". So does an invalid date,
// for which secsTo() returns 0.
QString relativeTimeText(const QDateTime &when, const QDateTime &now)
{
    const qint64 seconds = when.secsTo(now);
    if (seconds < 60)
        return QStringLiteral("just now");
    const struct
    {
        qint64 size;
        const char *unit;
    } units[] = { { 365 * 86400, "year" }, { 30 * 86400, "month" }, { 86400, "day" }, { 3600, "hour" },
        { 60, "minute" } };
    // The first unit that fits wins, so the table must run from the largest to the smallest. The
    // division drops the rest: 45 days is less than a year, fits the 30-day month and gives 45 /
    // 30 = 1, "1 month ago". With these fixed lengths 364 days reads "12 months ago".
    for (const auto &unit : units) {
        if (seconds >= unit.size) {
            const qint64 count = seconds / unit.size;
            return QStringLiteral("%1 %2%3 ago")
                .arg(count)
                .arg(QLatin1String(unit.unit))
                .arg(count == 1 ? QString() : QStringLiteral("s"));
        }
    }
    return QStringLiteral("just now");
}

BucketListModel::BucketListModel(BucketsPageState &state, QObject *parent)
    : QAbstractListModel(parent)
    , m_state(state)
{
    // The model keeps no rows of its own and reads them through m_state, so a change of the state
    // has to reset it; the view then asks for the row count and the data again.
    connect(&state, &BucketsPageState::changed, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int BucketListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent has no children, which keeps the list flat. Before the first load ends there
    // is no list at all, and that also counts as 0 rows.
    return parent.isValid() || !m_state.buckets() ? 0 : int(m_state.buckets()->size());
}

QVariant BucketListModel::data(const QModelIndex &index, int role) const
{
    // The row is checked against the current list, since an index made before a reload may point
    // past a list that has become shorter.
    if (!index.isValid() || !m_state.buckets() || index.row() >= m_state.buckets()->size())
        return {};
    const S3BucketInfo &bucket = m_state.buckets()->at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return QStringLiteral("Name: ") + bucket.name;
    case SubtitleRole:
        return QStringLiteral("Created: ")
            + relativeTimeText(bucket.creationDate, QDateTime::currentDateTimeUtc());
    case NameRole:
        return bucket.name;
    case IsDefaultRole:
        return bucket.isDefault;
    default:
        return {};
    }
}

// Both paint() and editorEvent() take the button's place from here, so the icon and its click area
// can't drift apart. For a row of 300 by 52 at (0, 0), right() is 299 and center().y() is 25,
// which puts the 28 by 28 button at (261, 11).
QRect BucketTile::deleteButtonRect(const QRect &row)
{
    return QRect(row.right() - 38, row.center().y() - 14, 28, 28);
}

QSize BucketTile::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Two text lines plus the 10 pixels that paint() leaves above and below: a font height of 16
    // gives 52. The height must not depend on the index, because the list is set to uniform item
    // sizes.
    return QSize(300, 2 * option.fontMetrics.height() + 20);
}

void BucketTile::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(option.rect, option.palette.color(QPalette::AlternateBase));
    // The 50 pixels on the right keep the text clear of the delete button, which starts 38 pixels
    // from the row's right edge.
    const QRect text = option.rect.adjusted(10, 10, -50, -10);
    QFont bold = option.font;
    bold.setBold(true);
    painter->setFont(bold);
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(text, Qt::AlignLeft | Qt::AlignTop, index.data(Qt::DisplayRole).toString());
    painter->setFont(option.font);
    painter->setPen(option.palette.color(QPalette::PlaceholderText));
    painter->drawText(
        text, Qt::AlignLeft | Qt::AlignBottom, index.data(BucketListModel::SubtitleRole).toString());
    // The icon is drawn 16 pixels wide inside the 28-pixel button; the margin of 6 around it still
    // takes clicks.
    if (!index.data(BucketListModel::IsDefaultRole).toBool())
        connectionIcon(QStringLiteral("delete"), option.palette.color(QPalette::Text))
            .paint(painter, deleteButtonRect(option.rect).adjusted(6, 6, -6, -6));
    painter->restore();
}

bool BucketTile::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // The default bucket's row has no icon, so its releases must go to the base class like any
    // other event.
    if (event->type() == QEvent::MouseButtonRelease && !index.data(BucketListModel::IsDefaultRole).toBool()) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton
            && deleteButtonRect(option.rect).contains(mouse->position().toPoint())) {
            Q_EMIT deleteRequested(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// Members are built in the order of their declaration, so m_state exists before the model takes a
// reference to it. The model connects to changed() before the page does, and slots run in the
// order of connection: the rows are renewed first, then refresh() switches the view.
BucketsPage::BucketsPage(ConnectionScreenHost host, QWidget *parent)
    : QWidget(parent)
    , m_state(new BucketsPageState(std::move(host), this))
    , m_model(new BucketListModel(*m_state, this))
    , m_list(new QListView(this))
    , m_body(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("BucketsPage"));
    auto *bar = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Buckets"), this);
    QFont font = title->font();
    font.setPixelSize(20);
    title->setFont(font);
    bar->addWidget(title, 1);
    auto *create = new QToolButton(this);
    create->setIcon(connectionIcon(QStringLiteral("add")));
    create->setToolTip(QStringLiteral("Create new bucket"));
    create->setAccessibleName(create->toolTip());
    connect(create, &QToolButton::clicked, this, &BucketsPage::createBucketOnBucketsPage);
    bar->addWidget(create);

    auto *tile = new BucketTile(this);
    m_list->setModel(m_model);
    m_list->setItemDelegate(tile);
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    m_list->setAccessibleName(QStringLiteral("Buckets"));
    connect(tile, &BucketTile::deleteRequested, this,
        [this](const QModelIndex &index) { deleteBucketFromTile(index.row()); });

    // The order of these three calls fixes the indices that refresh() and shownView() work with.
    m_body->addWidget(m_list);
    m_body->addWidget(new LoadingSpinner(this));
    // The load-error view is made for each failure, with its text.
    m_body->addWidget(new QWidget(this));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_body, 1);
    // Connected before the load starts, because fetchBucketsForScreen() emits changed() at once.
    // The refresh() at the end sets the first view when loadOnOpen is off.
    connect(m_state, &BucketsPageState::changed, this, &BucketsPage::refresh);
    if (m_state->host().loadOnOpen)
        m_state->fetchBucketsForScreen();
    refresh();
}

int BucketsPage::shownView() const
{
    return m_body->currentIndex();
}

QString BucketsPage::errorText() const
{
    return m_errorText;
}

void BucketsPage::refresh()
{
    // An error wins over the buckets of an earlier load, which the state still holds after a
    // failed reload.
    if (m_state->error()) {
        // A retry clears the error and so leaves view 2. If it fails with the same text, the index
        // test still lets a new error view be made.
        if (m_errorText != *m_state->error() || m_body->currentIndex() != 2) {
            m_errorText = *m_state->error();
            QWidget *old = m_body->widget(2);
            QPointer<BucketsPageState> state(m_state);
            // Inserting at 2 pushes the old view to 3. removeWidget() only takes it out of the
            // stack, so it is deleted separately.
            m_body->insertWidget(2, new LoadErrorView(DisplayError(m_errorText), [state] {
                if (state)
                    state->fetchBucketsForScreen();
            }));
            m_body->removeWidget(old);
            old->deleteLater();
        }
        m_body->setCurrentIndex(2);
    } else {
        // A reload leaves the old list on screen; the spinner shows only while no list has arrived
        // yet.
        m_body->setCurrentIndex(m_state->buckets() ? 0 : 1);
    }
}

void BucketsPage::createBucketOnBucketsPage()
{
    auto *dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Create bucket"));
    dialog->setWindowIcon(connectionIcon(QStringLiteral("bucket")));
    fitConnectionDialogWidth(dialog, window());
    auto *field = new FormTextField(QStringLiteral("Bucket name"), false, dialog);
    // Holds the server's objection to the name. It is shared by the validator and the reply's
    // handler, which outlive this call.
    auto conflict = std::make_shared<std::optional<QString>>();
    field->setValidator([conflict](const QString &text) -> std::optional<QString> {
        if (text.isEmpty())
            return fieldCannotBeEmptyText();
        return *conflict;
    });
    auto *reset = new QPushButton(QStringLiteral("Reset"), dialog);
    auto *create = new QPushButton(QStringLiteral("Create"), dialog);
    create->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(reset);
    buttons->addWidget(create);
    auto *layout = new QVBoxLayout(dialog);
    auto *title = new QHBoxLayout;
    auto *icon = new QLabel(dialog);
    icon->setPixmap(connectionIcon(QStringLiteral("bucket")).pixmap(20, 20));
    title->addWidget(icon);
    title->addSpacing(10);
    title->addWidget(connectionDialogHeading(dialog->windowTitle(), dialog), 1);
    layout->addLayout(title);
    layout->addWidget(field);
    layout->addLayout(buttons);
    connect(reset, &QPushButton::clicked, field, [field] { field->setText(QString()); });
    QPointer<QDialog> guard(dialog);
    connect(create, &QPushButton::clicked, this, [this, field, conflict, guard] {
        // Cleared before validating, or an earlier "Bucket already exists" would block every
        // further attempt, even with a new name.
        conflict->reset();
        if (!field->validate())
            return;
        // The name is sent in lower case, as S3 requires: "My-Bucket" becomes "my-bucket".
        m_state->createBucket(field->text().toLower())
            .then(this, [field, conflict, guard](const BucketsPageState::CreateOutcome &outcome) {
                // The dialog deletes itself when closed and takes the field with it, so this test
                // must come before any use of either.
                if (!guard)
                    return;
                if (outcome.created) {
                    guard->accept();
                    return;
                }
                // Validating again makes the validator return the stored conflict under the field.
                // An outcome with neither flag nor text was already shown as a toast, and the
                // dialog stays open for another try.
                if (outcome.fieldError) {
                    *conflict = outcome.fieldError;
                    field->validate();
                }
            });
    });
    dialog->open();
    Q_EMIT dialogOpened(dialog);
}

void BucketsPage::deleteBucketFromTile(int row)
{
    if (!m_state->buckets() || row < 0 || row >= m_state->buckets()->size())
        return;
    // A copy, so the name doesn't depend on the state's list, which a reload replaces.
    const S3BucketInfo bucket = m_state->buckets()->at(row);
    // Tested here as well as in the tile, because this method is public and can be called with any
    // row.
    if (bucket.isDefault)
        return;
    m_state->deleteBucket(bucket.name);
}

} // namespace halvane
