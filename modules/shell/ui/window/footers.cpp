/*
 * Builds the two footers that show the application's version, together with the route and page
 * helpers behind their links. Both constructors fill their rows from linkButton and greyLabel, so
 * link and text colours are decided in one place. A click either pushes a route on the global
 * AppRouter or opens a page under the release server's origin. The version label is the one child
 * a footer keeps a pointer to, and versionText reads the shown text back from it.
 */
#include "shell/ui/window/footers.h"

#include "core/update/update_notice.h"
#include "shell/ui/feedback/launch_url.h"
#include "shell/ui/routing/app_router.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace halvane {

namespace {

// Both footers format through here so their texts agree: version "1.4.0" and build "212" give
// "v1.4.0 (build: 212)".
QString versionLine(const QString &version, const QString &build)
{
    return QStringLiteral("v") + version + QStringLiteral(" (build: ") + build + QLatin1Char(')');
}

QPushButton *linkButton(const QString &text, QWidget *parent, std::function<void()> action)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(text);
    // The palette is a copy, so the change counts only after setPalette. The highlight colour is
    // read once, when the button is made.
    QPalette p = button->palette();
    p.setColor(QPalette::ButtonText, p.color(QPalette::Highlight));
    button->setPalette(p);
    // The parent is the connection's context object, so the action is disconnected when the footer
    // is destroyed.
    QObject::connect(button, &QPushButton::clicked, parent, std::move(action));
    return button;
}

QLabel *greyLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(0x9E, 0x9E, 0x9E));
    label->setPalette(p);
    return label;
}

// Does nothing while no router is set, so a click outside the life of a root window is ignored.
void pushRoute(const QString &route)
{
    if (auto *router = AppRouter::instance())
        router->push(route);
}

} // namespace

QString appBuildNumber()
{
    // The macro has to expand to a string literal, because QStringLiteral works on literals at
    // compile time.
    return QStringLiteral(HALVANE_BUILD_NUMBER);
}

QString termsPageUrl()
{
    return QString::fromLatin1(kDefaultReleaseServerOrigin) + QStringLiteral("/terms");
}

QString privacyPageUrl()
{
    return QString::fromLatin1(kDefaultReleaseServerOrigin) + QStringLiteral("/privacy");
}

void pushProfilesRoute()
{
    pushRoute(QStringLiteral("/profiles"));
}

void pushAboutRoute()
{
    pushRoute(QStringLiteral("/about"));
}

void pushSettingsRoute()
{
    pushRoute(QStringLiteral("/settings"));
}

VersionLinksFooter::VersionLinksFooter(const QString &version, const QString &build, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("versionLinksFooter"));
    setFixedHeight(50);
    auto *row = new QHBoxLayout(this);
    row->addStretch();
    m_version = greyLabel(versionLine(version, build), this);
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_version);
    row->addSpacing(4);
    row->addWidget(linkButton(QStringLiteral("Terms"), this, [] { launchUrlSafely(termsPageUrl()); }));
    row->addWidget(greyLabel(QStringLiteral(" | "), this));
    row->addWidget(linkButton(QStringLiteral("Privacy"), this, [] { launchUrlSafely(privacyPageUrl()); }));
    row->addStretch();
}

QString VersionLinksFooter::versionText() const
{
    return m_version->text();
}

AuthPageFooter::AuthPageFooter(const QString &version, const QString &build, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("authPageFooter"));
    setFixedHeight(52);
    auto *column = new QVBoxLayout(this);
    // Without margins and spacing, the link row and the version line share the whole fixed height
    // of 52.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(linkButton(QStringLiteral("Settings"), this, &pushSettingsRoute));
    row->addWidget(greyLabel(QStringLiteral(" | "), this));
    row->addWidget(linkButton(QStringLiteral("About"), this, &pushAboutRoute));
    row->addWidget(greyLabel(QStringLiteral(" | "), this));
    row->addWidget(linkButton(QStringLiteral("Accounts"), this, &pushProfilesRoute));
    row->addStretch();
    column->addLayout(row);
    m_version = greyLabel(versionLine(version, build), this);
    QFont font = m_version->font();
    font.setPointSize(13);
    m_version->setFont(font);
    m_version->setAlignment(Qt::AlignCenter);
    column->addWidget(m_version);
}

QString AuthPageFooter::versionText() const
{
    return m_version->text();
}

} // namespace halvane
