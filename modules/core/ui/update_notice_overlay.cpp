#include "core/ui/update_notice_overlay.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

namespace halvane {

namespace {

constexpr int kMaxDialogWidth = 450;
constexpr double kWindowWidthShare = 0.9;
constexpr int kConfettiMs = 5000;
constexpr int kConfettiPieces = 90;

} // namespace

// A short explosive burst of paper pieces from the top centre of the dialog, falling under gravity.
class ConfettiBurst : public QWidget
{
public:
    explicit ConfettiBurst(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        m_frame.setInterval(16);
        connect(&m_frame, &QTimer::timeout, this, [this] {
            if (m_clock.elapsed() >= kConfettiMs)
                stop();
            update();
        });
    }

    bool playing() const { return m_frame.isActive(); }

    void play()
    {
        m_pieces.clear();
        QRandomGenerator *random = QRandomGenerator::global();
        static const QColor colours[] = { QColor(0xf4, 0x43, 0x36), QColor(0x21, 0x96, 0xf3),
            QColor(0x4c, 0xaf, 0x50), QColor(0xff, 0xeb, 0x3b), QColor(0x9c, 0x27, 0xb0) };
        for (int i = 0; i < kConfettiPieces; ++i) {
            const double angle = random->bounded(2.0 * M_PI);
            const double speed = 150.0 + random->bounded(350.0);
            m_pieces.push_back(Piece { std::cos(angle) * speed, std::sin(angle) * speed - 200.0,
                colours[random->bounded(int(std::size(colours)))], random->bounded(360.0) });
        }
        m_clock.start();
        m_frame.start();
        update();
    }

    void stop()
    {
        m_frame.stop();
        m_pieces.clear();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!playing())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double t = m_clock.elapsed() / 1000.0;
        const QPointF origin(width() / 2.0, 0);
        for (const Piece &piece : m_pieces) {
            const QPointF at = origin + QPointF(piece.vx * t, piece.vy * t + 0.5 * 400.0 * t * t);
            painter.save();
            painter.translate(at);
            painter.rotate(piece.spin + t * 360.0);
            painter.fillRect(QRectF(-4, -2, 8, 4), piece.colour);
            painter.restore();
        }
    }

private:
    struct Piece
    {
        double vx;
        double vy;
        QColor colour;
        double spin;
    };

    QTimer m_frame;
    QElapsedTimer m_clock;
    std::vector<Piece> m_pieces;
};

UpdateNoticeOverlay::UpdateNoticeOverlay(UpdateNotice *notice, QWidget *window)
    : QWidget(window)
    , m_notice(notice)
    , m_window(window)
{
    setAttribute(Qt::WA_StyledBackground, false);
    m_dialog = new QFrame(this);
    m_dialog->setObjectName(QStringLiteral("newVersionDialog"));
    m_dialog->setFrameShape(QFrame::StyledPanel);
    m_dialog->setAutoFillBackground(true);

    m_title = new QLabel(QStringLiteral("🎉 New version"), m_dialog);
    QFont titleFont = m_title->font();
    titleFont.setPointSize(18);
    titleFont.setBold(true);
    m_title->setFont(titleFont);

    m_body = new QLabel(m_dialog);
    m_body->setWordWrap(true);
    QFont bodyFont = m_body->font();
    bodyFont.setPointSize(14);
    m_body->setFont(bodyFont);

    m_getButton = new QPushButton(QStringLiteral("Get new version"), m_dialog);
    m_changelogButton = new QPushButton(QStringLiteral("Changelog"), m_dialog);
    m_acknowledgeButton = new QPushButton(QStringLiteral("Acknowledge"), m_dialog);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_getButton);
    buttons->addWidget(m_changelogButton);
    buttons->addWidget(m_acknowledgeButton);
    auto *column = new QVBoxLayout(m_dialog);
    column->addWidget(m_title);
    column->addWidget(m_body);
    column->addLayout(buttons);

    m_confetti = new ConfettiBurst(this);

    connect(m_getButton, &QPushButton::clicked, this, [this] {
        if (m_notice)
            m_notice->getNewVersion();
    });
    connect(m_changelogButton, &QPushButton::clicked, this, [this] {
        if (m_notice)
            m_notice->openChangelog();
    });
    connect(m_acknowledgeButton, &QPushButton::clicked, this, [this] {
        if (m_notice)
            m_notice->acknowledge();
    });

    if (m_window)
        m_window->installEventFilter(this);
    if (m_notice)
        m_notice->setView(this);
    QWidget::hide();
}

UpdateNoticeOverlay::~UpdateNoticeOverlay()
{
    if (m_notice)
        m_notice->setView(nullptr);
}

void UpdateNoticeOverlay::showNotice(const QString &installedVersion, const QString &serverVersion)
{
    m_body->setText(QStringLiteral("You're currently running v") + installedVersion
        + QStringLiteral(", however there is a new version v") + serverVersion
        + QStringLiteral(
            " available.\n\nWe recommend that you update Halvane at your earliest convenience.\n\n"
            "Please visit changelog for more information."));
    if (m_window)
        setGeometry(m_window->rect());
    layoutDialog();
    QWidget::show();
    raise();
    m_confetti->raise();
    m_confetti->play();
}

void UpdateNoticeOverlay::hideNotice()
{
    m_confetti->stop();
    QWidget::hide();
}

QString UpdateNoticeOverlay::titleText() const
{
    return m_title->text();
}

QString UpdateNoticeOverlay::bodyText() const
{
    return m_body->text();
}

bool UpdateNoticeOverlay::confettiPlaying() const
{
    return m_confetti->playing();
}

bool UpdateNoticeOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize) {
        setGeometry(m_window->rect());
        layoutDialog();
    }
    return QWidget::eventFilter(watched, event);
}

void UpdateNoticeOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, int(255 * 0.54)));
}

void UpdateNoticeOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutDialog();
}

void UpdateNoticeOverlay::layoutDialog()
{
    const int width = std::min(kMaxDialogWidth, int(this->width() * kWindowWidthShare));
    m_dialog->setFixedWidth(std::max(width, 1));
    m_dialog->adjustSize();
    const QSize size = m_dialog->size();
    m_dialog->move((this->width() - size.width()) / 2, (this->height() - size.height()) / 2);
    m_confetti->setGeometry(m_dialog->geometry().adjusted(-100, -100, 100, 100));
}

} // namespace halvane
