/*
 * Builds the placeholder for an empty list in one of two layouts, chosen once in the constructor.
 * The compact one holds the message and perhaps a refresh icon; the full one adds a picture, a
 * title and a labelled button. Members that belong to the other layout stay null, and a click in
 * either layout calls the action from the options directly.
 */
#include "shell/ui/pages/empty_state_message.h"

#include "shell/ui/window/svg_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace halvane {

EmptyStateMessage::EmptyStateMessage(const EmptyStateOptions &options, QWidget *parent)
    : QWidget(parent)
    , m_compact(options.compact)
{
    setObjectName(QStringLiteral("emptyStateMessage"));
    auto *outer = new QVBoxLayout(this);
    // Created before the layouts part, as both use it; messageText therefore needs no null check.
    m_message = new QLabel(options.message, this);
    m_message->setObjectName(QStringLiteral("emptyStateMessageText"));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);

    if (options.compact) {
        outer->addStretch();
        outer->addWidget(m_message);
        // An empty function means no button at all, rather than one that does nothing.
        if (options.action) {
            m_refresh = new QToolButton(this);
            m_refresh->setObjectName(QStringLiteral("emptyStateRefresh"));
            m_refresh->setIcon(svgIcon(QStringLiteral("refresh")));
            m_refresh->setIconSize({ 24, 24 });
            m_refresh->setAutoRaise(true);
            m_refresh->setToolTip(QStringLiteral("Refresh"));
            m_refresh->setAccessibleName(QStringLiteral("Refresh"));
            connect(m_refresh, &QToolButton::clicked, this, options.action);
            outer->addWidget(m_refresh, 0, Qt::AlignHCenter);
        }
        outer->addStretch();
        // Ends the compact layout here, leaving m_title and m_button null.
        return;
    }

    auto *column = new QWidget(this);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 0, 24, 0);
    layout->setSpacing(0);
    auto *picture = new QLabel(column);
    picture->setObjectName(QStringLiteral("emptyStatePicture"));
    picture->setAlignment(Qt::AlignCenter);
    const qreal ratio = devicePixelRatioF();
    // The order sets the priority: a given icon, then an asset ending in "svg", then any other
    // asset path. With none of them the label stays empty, but the spacing below it remains.
    if (!options.icon.isNull()) {
        picture->setPixmap(options.icon.pixmap(QSize(74, 74), ratio));
        m_pictureIsVector = true;
    } else if (options.asset.endsWith(QLatin1String("svg"))) {
        const QIcon vector = svgFileIcon(options.asset);
        QPixmap pixmap = vector.pixmap(QSize(89, 74), ratio);
        picture->setPixmap(pixmap);
        m_pictureIsVector = true;
    } else if (!options.asset.isEmpty()) {
        // Fits the picture into 74 x 74 without distortion: one of 148 x 74 becomes 74 x 37.
        picture->setPixmap(
            QPixmap(options.asset).scaled(74, 74, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    layout->addWidget(picture);
    layout->addSpacing(32);
    m_title = new QLabel(options.title, column);
    m_title->setObjectName(QStringLiteral("emptyStateTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    QFont titleFont = m_title->font();
    // Relative to the inherited font, so the title follows the application's size: 10 pt becomes
    // 14.5 pt.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.45);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    layout->addWidget(m_title);
    layout->addSpacing(10);
    layout->addWidget(m_message);
    if (options.action) {
        layout->addSpacing(16);
        // The default applies only when no label was given; a label that is present but empty is
        // used as it is.
        m_button = new QPushButton(options.actionLabel.value_or(QStringLiteral("Refresh")), column);
        m_button->setObjectName(QStringLiteral("emptyStateAction"));
        m_button->setFixedSize(200, 45);
        QFont buttonFont = m_button->font();
        buttonFont.setPointSize(16);
        m_button->setFont(buttonFont);
        connect(m_button, &QPushButton::clicked, this, options.action);
        layout->addWidget(m_button, 0, Qt::AlignHCenter);
        layout->addSpacing(10);
    }
    // Centred by stretches, not by alignment: an aligned widget gets its size hint, which squeezes
    // wrapped text into a narrow column.
    column->setMaximumWidth(560);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout;
    // The column takes almost the whole row up to its maximum of 560, then the stretches split
    // what is left: a row of 1000 leaves 220 on each side.
    row->addStretch(1);
    row->addWidget(column, 100);
    row->addStretch(1);
    // Equal stretches above and below centre the block vertically.
    outer->addStretch();
    outer->addLayout(row);
    outer->addStretch();
}

QString EmptyStateMessage::titleText() const
{
    // The compact layout has no title, so the result is an empty string there.
    return m_title ? m_title->text() : QString();
}

QString EmptyStateMessage::messageText() const
{
    return m_message->text();
}

} // namespace halvane
