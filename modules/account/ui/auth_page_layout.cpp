/*
 * Provides the frame and form parts of the sign-in pages: a centred column with logo, header, body
 * and footer, a text field with its error line, a terms check box and two button styles. A form
 * calls validate() on its fields, which shows or hides each error and returns whether the field
 * passed. Object names are set throughout so that other code can find the widgets.
 */
#include "account/ui/auth_page_layout.h"

#include "core/update/app_version.h"
#include "shell/text_params.h"
#include "shell/ui/feedback/launch_url.h"
#include "shell/ui/window/footers.h"
#include "shell/ui/window/svg_icon.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace halvane {

namespace {

constexpr int kMaxColumnWidth = 450;
// Taken off the window width once, for both sides together, not per side.
constexpr int kSideMargin = 70;

QPixmap logoPixmap(int size, qreal ratio)
{
    // Loading any icon first makes the shell's resources (the application icon among them) present.
    (void)svgFileIcon(QStringLiteral(":/assets/icons/halvane.svg"));
    QSvgRenderer renderer(QStringLiteral(":/assets/icons/halvane.svg"));
    // The pixmap is sized in device pixels: size 48 at ratio 2 gives 96 by 96. With the ratio set
    // before painting, the drawing below still uses the 48 by 48 logical size.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap holds undefined pixels, so it must be cleared before the logo is drawn over it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(0, 0, size, size));
    return pixmap;
}

} // namespace

AuthPageLayout::AuthPageLayout(const QString &header, QWidget *body, QWidget *footer, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("authPageLayout"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *scroll = new QScrollArea(this);
    // The canvas follows the size of the viewport, which gives the stretches around the column
    // room to centre it. When the page is too tall, it scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *canvas = new QWidget(scroll);
    auto *centre = new QHBoxLayout(canvas);
    centre->addStretch();
    m_column = new QWidget(canvas);
    m_column->setObjectName(QStringLiteral("authColumn"));
    auto *column = new QVBoxLayout(m_column);
    column->setSpacing(14);
    // This stretch and the one after the footer widget centre the content vertically.
    column->addStretch();

    auto *brand = new QHBoxLayout;
    brand->addStretch();
    auto *logo = new QLabel(m_column);
    logo->setObjectName(QStringLiteral("authLogo"));
    logo->setPixmap(logoPixmap(48, devicePixelRatioF()));
    brand->addWidget(logo);
    auto *name = new QLabel(QStringLiteral("Halvane"), m_column);
    QFont nameFont = name->font();
    nameFont.setPixelSize(24);
    nameFont.setBold(true);
    name->setFont(nameFont);
    brand->addWidget(name);
    brand->addStretch();
    column->addLayout(brand);

    m_header = new QLabel(header, m_column);
    m_header->setObjectName(QStringLiteral("authHeader"));
    m_header->setWordWrap(true);
    m_header->setAlignment(Qt::AlignCenter);
    QFont headerFont = m_header->font();
    headerFont.setPixelSize(18);
    m_header->setFont(headerFont);
    column->addWidget(m_header);
    // Body and footer may be null. Adding them to the layout makes the column their parent, so the
    // page then owns them.
    if (body)
        column->addWidget(body);
    if (footer)
        column->addWidget(footer);
    column->addStretch();
    centre->addWidget(m_column);
    centre->addStretch();
    scroll->setWidget(canvas);
    outer->addWidget(scroll, 1);

    // This footer is outside the scroll area, so it stays at the bottom while the form scrolls.
    outer->addWidget(new AuthPageFooter(appVersion(), appBuildNumber(), this));
}

QString AuthPageLayout::headerText() const
{
    return m_header->text();
}

void AuthPageLayout::resizeEvent(QResizeEvent *event)
{
    // A window 800 wide gives the full 450, one 400 wide gives 330, and one narrower than 70 gives
    // 0 instead of a negative width.
    m_column->setFixedWidth(std::max(0, std::min(event->size().width() - kSideMargin, kMaxColumnWidth)));
    QWidget::resizeEvent(event);
}

bool isValidEmailAddress(const QString &text)
{
    if (text.size() > 254)
        return false;
    // The last "@" is the separator, because a quoted local part may contain one itself, as in
    // "a@b"@example.com.
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'));
    // Rejects a missing "@" (-1), an empty local part (0), a local part over 64 characters and an
    // empty domain.
    if (at <= 0 || at > 64 || at == text.size() - 1)
        return false;
    // Either words joined by single dots, so "a..b" and ".a" fail, or a quoted string in which a
    // backslash escapes the next character.
    static const QRegularExpression local(
        QStringLiteral("^(?:[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(?:\\.[A-Za-z0-9!#$%&'*+/"
                       "=?^_`{|}~-]+)*|\"(?:[^\"\\\\]|\\\\.)*\")$"));
    // Needs at least two labels, so "user@localhost" fails. Each label has 1 to 63 characters and
    // neither starts nor ends with a hyphen.
    static const QRegularExpression domain(
        QStringLiteral("^(?:[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?\\.)+[A-Za-z0-9](?:[A-Za-z0-9-]{0,"
                       "61}[A-Za-z0-9])?$"));
    if (!local.match(text.left(at)).hasMatch())
        return false;
    const QString host = text.mid(at + 1);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) {
        // For "[IPv6:::1]" the brackets and the five-character tag are removed and "::1" is
        // parsed. An empty or malformed literal gives a null address and is rejected.
        QString literal = host.mid(1, host.size() - 2);
        if (literal.startsWith(QLatin1String("IPv6:"), Qt::CaseInsensitive))
            literal = literal.mid(5);
        return !QHostAddress(literal).isNull();
    }
    return domain.match(host).hasMatch();
}

AuthTextField::AuthTextField(
    const QString &name, const QString &label, const QString &iconName, bool password, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
{
    // The widget names come from the field name: "email" gives "emailField", "emailEdit" and
    // "emailError". Code that looks widgets up by name depends on this pattern.
    setObjectName(name + QStringLiteral("Field"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(name + QStringLiteral("Edit"));
    m_edit->setPlaceholderText(fillTextParams(label, {}));
    m_edit->setAccessibleName(label);
    m_edit->setMinimumHeight(44);
    m_edit->addAction(svgIcon(iconName), QLineEdit::LeadingPosition);
    if (password) {
        m_edit->setEchoMode(QLineEdit::Password);
        // The icon shows what a press does: the open eye while the text is hidden.
        QAction *eye = m_edit->addAction(
            svgTintedIcon(QStringLiteral(":/icons/account/eye.svg")), QLineEdit::TrailingPosition);
        eye->setObjectName(QStringLiteral("togglePasswordVisibility"));
        eye->setToolTip(QStringLiteral("Show password"));
        connect(eye, &QAction::triggered, this, [this, eye] {
            // This is the state before the press, so a true value means the text is now being
            // revealed, and the icon and tooltip change to the hiding action.
            const bool hidden = m_edit->echoMode() == QLineEdit::Password;
            m_edit->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
            eye->setIcon(svgTintedIcon(hidden ? QStringLiteral(":/icons/account/eye-off.svg")
                                              : QStringLiteral(":/icons/account/eye.svg")));
            eye->setToolTip(hidden ? QStringLiteral("Hide password") : QStringLiteral("Show password"));
        });
    }
    layout->addWidget(m_edit);
    m_error = new QLabel(this);
    m_error->setObjectName(name + QStringLiteral("Error"));
    m_error->setWordWrap(true);
    QPalette errorPalette = m_error->palette();
    errorPalette.setColor(QPalette::WindowText, QColor(0xd3, 0x2f, 0x2f));
    m_error->setPalette(errorPalette);
    // Hidden until validate() has a message to show.
    m_error->hide();
    layout->addWidget(m_error);
}

bool AuthTextField::validate(const QMap<QString, QString> &fieldErrors)
{
    // The field's own check comes first. An error passed in under the field's name is used only
    // when that check finds nothing or none is set, so an outside error also makes the field fail.
    std::optional<QString> message = m_check ? m_check(m_edit->text()) : std::nullopt;
    if (!message && fieldErrors.contains(m_name))
        message = fieldErrors.value(m_name);
    // Passing validation clears the old text as well as hiding the label.
    m_error->setText(message.value_or(QString()));
    m_error->setVisible(message.has_value());
    return !message;
}

QString AuthTextField::errorText() const
{
    // isVisible() is true only while the parents are shown too, so the text is empty before the
    // page is on screen.
    return m_error->isVisible() ? m_error->text() : QString();
}

TermsAcceptanceField::TermsAcceptanceField(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("termsField"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    // The box has no text of its own because a check box cannot hold links. The sentence is in the
    // label beside it, so the box needs an accessible name for screen readers.
    m_box = new QCheckBox(this);
    m_box->setObjectName(QStringLiteral("termsCheckBox"));
    m_box->setAccessibleName(QStringLiteral("I've read and accept Terms and Privacy Policy"));
    row->addWidget(m_box);
    auto *text = new QLabel(
        QStringLiteral(
            "I've read and accept <a href=\"terms\">Terms</a> and <a href=\"privacy\">Privacy Policy</a>"),
        this);
    text->setTextFormat(Qt::RichText);
    text->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The link targets are only keys: "terms" opens the terms page and the other one the privacy
    // page.
    connect(text, &QLabel::linkActivated, this, [](const QString &which) {
        (void)launchUrlSafely(which == QLatin1String("terms") ? termsPageUrl() : privacyPageUrl());
    });
    row->addWidget(text, 1);
    layout->addLayout(row);
    // The message is fixed, so validate() only has to show or hide it.
    m_error = new QLabel(QStringLiteral("This must be checked"), this);
    m_error->setObjectName(QStringLiteral("termsError"));
    QPalette errorPalette = m_error->palette();
    errorPalette.setColor(QPalette::WindowText, QColor(0xd3, 0x2f, 0x2f));
    m_error->setPalette(errorPalette);
    m_error->hide();
    layout->addWidget(m_error);
}

bool TermsAcceptanceField::validate()
{
    // Checking the box does not hide the error by itself; it goes away at the next validate().
    m_error->setVisible(!m_box->isChecked());
    return m_box->isChecked();
}

QString TermsAcceptanceField::errorText() const
{
    return m_error->isVisible() ? m_error->text() : QString();
}

QPushButton *authMainButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("mainButton"));
    button->setFixedHeight(51);
    // The button takes the full width of the column while its height stays at the value fixed
    // above.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setDefault(true);
    return button;
}

QPushButton *authTextButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    // Drawn without a frame so that it reads as a link; the hand cursor shows that it can be
    // pressed.
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace halvane
