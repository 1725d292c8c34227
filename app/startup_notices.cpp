/*
 * Shows up to two message boxes over the root window: one for problems collected during start-up,
 * one for missing secure storage. Both use open(), so the function returns while they are still on
 * screen, and both may be up together.
 */
#include "startup_notices.h"

#include "app_context.h"

#include "core/settings/app_settings.h"
#include "core/startup/startup_sequence.h"
#include "profiles/secrets/secure_storage_notice.h"
#include "shell/ui/window/root_window.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

namespace halvane {

namespace {

// Returns the box still hidden and without buttons, so the caller can set its format and add
// buttons before calling open(). It deletes itself on close.
QMessageBox *openBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text)
{
    auto *box = new QMessageBox(icon, title, text, QMessageBox::NoButton, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextInteractionFlags(Qt::TextBrowserInteraction);
    return box;
}

} // namespace

void showStartupNotices(AppContext &context)
{
    QWidget *window = context.rootWindow.get();
    if (!context.startupProblems.isEmpty()) {
        QMessageBox *box = openBox(window, QMessageBox::Warning, QStringLiteral("Halvane"),
            context.startupProblems.join(QLatin1Char('\n')));
        box->addButton(QMessageBox::Ok);
        box->open();
        writeConsoleLine(QStringLiteral("Start-up problems shown: %1").arg(context.startupProblems.size()));
    }

    AppSettings *settings = context.settings;
    if (!settings
        || !secureStorageNoticeNeeded(settings->useSecureStorage(), settings->useSecureStoragePromptDisplayed()))
        return;
    QString body = secureStorageNoticeBody().toHtmlEscaped();
    // Line breaks are replaced after escaping, or the tags themselves would show as text: "a & b",
    // newline, "c" becomes "a &amp; b<br>c".
    body.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    QMessageBox *box = openBox(window, QMessageBox::Warning, secureStorageNoticeTitle(), body);
    box->setTextFormat(Qt::RichText);
    QPushButton *insecure = box->addButton(secureStorageNoticeAction(), QMessageBox::AcceptRole);
    // Only a click on this button switches to insecure mode.
    QObject::connect(insecure, &QPushButton::clicked, box, [settings] { settings->useInsecureMode(); });
    box->open();
    writeConsoleLine(QStringLiteral("Secure storage notice shown"));
}

} // namespace halvane
