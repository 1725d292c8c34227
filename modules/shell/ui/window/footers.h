#pragma once

#include <QWidget>

class QLabel;

namespace halvane {

// The build number of the installed application.
QString appBuildNumber();

// The About section's footer: "v<version> (build: <build>)" in grey, then the "Terms" and
// "Privacy" links.
class VersionLinksFooter : public QWidget
{
    Q_OBJECT

public:
    VersionLinksFooter(const QString &version, const QString &build, QWidget *parent = nullptr);
    QString versionText() const;

private:
    QLabel *m_version = nullptr;
};

// The sign-in pages' footer: "Settings | About | Accounts" and the version line under it.
class AuthPageFooter : public QWidget
{
    Q_OBJECT

public:
    AuthPageFooter(const QString &version, const QString &build, QWidget *parent = nullptr);
    QString versionText() const;

private:
    QLabel *m_version = nullptr;
};

void pushProfilesRoute();
void pushAboutRoute();
void pushSettingsRoute();

// The product's terms and privacy pages.
QString termsPageUrl();
QString privacyPageUrl();

} // namespace halvane
