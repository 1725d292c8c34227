#include "core/ui/lock_screen.h"

#include "core/applock/app_lock.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace halvane {

// A row of digit places, filled as digits are entered.
class PasscodeDots : public QWidget
{
public:
    explicit PasscodeDots(QWidget *parent)
        : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    void setState(int places, int filled)
    {
        m_places = places;
        m_filled = filled;
        updateGeometry();
        update();
    }

    QSize sizeHint() const override { return QSize(m_places * kStep, kDot + 8); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor ink = palette().color(QPalette::WindowText);
        const int left = (width() - m_places * kStep + (kStep - kDot)) / 2;
        for (int i = 0; i < m_places; ++i) {
            const QRectF dot(left + i * kStep, 4, kDot, kDot);
            painter.setPen(QPen(ink, 2));
            painter.setBrush(i < m_filled ? ink : Qt::transparent);
            painter.drawEllipse(dot);
        }
    }

private:
    static constexpr int kDot = 16;
    static constexpr int kStep = 30;
    int m_places = 6;
    int m_filled = 0;
};

LockScreen::LockScreen(AppLock *lock, QWidget *parent)
    : QWidget(parent)
    , m_lock(lock)
{
    setObjectName(QStringLiteral("lockScreen"));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);

    auto *column = new QVBoxLayout(this);
    column->addStretch(2);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("lockPromptTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    m_title->setFont(titleFont);
    column->addWidget(m_title);
    column->addSpacing(24);

    m_dots = new PasscodeDots(this);
    column->addWidget(m_dots, 0, Qt::AlignHCenter);

    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("lockHint"));
    m_hint->setAlignment(Qt::AlignCenter);
    column->addWidget(m_hint);
    column->addSpacing(16);

    auto *keypad = new QGridLayout;
    keypad->setSpacing(14);
    const auto addKey = [&](const QString &text, int row, int col, auto onClick) {
        auto *key = new QPushButton(text, this);
        key->setObjectName(QStringLiteral("key_") + text);
        key->setFixedSize(72, 72);
        key->setFocusPolicy(Qt::NoFocus);
        QFont keyFont = key->font();
        keyFont.setPointSizeF(keyFont.pointSizeF() * 1.6);
        key->setFont(keyFont);
        connect(key, &QPushButton::clicked, this, onClick);
        keypad->addWidget(key, row, col);
        m_keys << key;
        return key;
    };
    for (int digit = 1; digit <= 9; ++digit)
        addKey(
            QString::number(digit), (digit - 1) / 3, (digit - 1) % 3, [this, digit] { enterDigit(digit); });
    addKey(QStringLiteral("0"), 3, 1, [this] { enterDigit(0); });
    auto *erase = addKey(QStringLiteral("\u232B"), 3, 2, [this] { eraseDigit(); });
    erase->setObjectName(QStringLiteral("key_erase"));

    m_nativeButton = new QToolButton(this);
    m_nativeButton->setObjectName(QStringLiteral("nativeUnlockButton"));
    m_nativeButton->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    m_nativeButton->setIconSize(QSize(40, 40));
    m_nativeButton->setFixedSize(72, 72);
    m_nativeButton->setFocusPolicy(Qt::NoFocus);
    m_nativeButton->setToolTip(QStringLiteral("Use native lock screen"));
    connect(m_nativeButton, &QToolButton::clicked, m_lock, &AppLock::unlockWithNativeAuth);
    keypad->addWidget(m_nativeButton, 3, 0);

    auto *keypadBox = new QWidget(this);
    keypadBox->setLayout(keypad);
    column->addWidget(keypadBox, 0, Qt::AlignHCenter);
    column->addStretch(3);

    connect(m_lock, &AppLock::lockPromptTextChanged, this, &LockScreen::refresh);
    connect(m_lock, &AppLock::verifyingChanged, this, &LockScreen::refresh);
    connect(m_lock, &AppLock::passcodeRejected, this,
        [this] { m_hint->setText(QStringLiteral("Wrong passcode")); });
    refresh();
}

LockScreen::~LockScreen() = default;

int LockScreen::enteredDigits() const
{
    return int(m_entry.size());
}

void LockScreen::enterDigit(int digit)
{
    if (m_lock->verifying() || digit < 0 || digit > 9 || m_entry.size() >= m_lock->passcodeLength())
        return;
    m_entry += QChar(u'0' + digit);
    m_hint->clear();
    refresh();
    if (m_entry.size() == m_lock->passcodeLength())
        submit();
}

void LockScreen::eraseDigit()
{
    if (m_lock->verifying() || m_entry.isEmpty())
        return;
    m_entry.chop(1);
    refresh();
}

void LockScreen::submit()
{
    const QString entry = m_entry;
    m_entry.fill(QLatin1Char('0'));
    m_entry.clear();
    // The outcome comes back through the lock's signals: this screen may be gone by then.
    (void)m_lock->submitPasscode(entry);
    refresh();
}

void LockScreen::refresh()
{
    m_title->setText(m_lock->lockPromptText());
    m_dots->setState(
        m_lock->passcodeLength(), m_lock->verifying() ? m_lock->passcodeLength() : int(m_entry.size()));
    m_nativeButton->setVisible(m_lock->useNative());
    m_nativeButton->setEnabled(!m_lock->verifying());
    for (QWidget *key : std::as_const(m_keys))
        key->setEnabled(!m_lock->verifying());
}

bool LockScreen::event(QEvent *event)
{
    // The window's shortcuts (Back, Quit) never reach past the lock: every key is the screen's.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void LockScreen::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        enterDigit(key - Qt::Key_0);
    } else if (key == Qt::Key_Backspace) {
        eraseDigit();
    }
    // Everything else, Escape and Back included, stays here: the screen cannot be dismissed.
    event->accept();
}

void LockScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
}

bool LockScreen::focusNextPrevChild(bool)
{
    return false;
}

} // namespace halvane
