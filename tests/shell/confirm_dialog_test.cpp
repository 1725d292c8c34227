/*
 * Drives the confirm dialog with real clicks and key presses and checks what its future resolves
 * to: true, false or no value. A second test opens it without a cancel label and with a URL and
 * markup in the message, catching the opened link in a replaced URL opener. Both tests fetch the
 * dialog through openConfirmDialog() right after showConfirmDialog() returns, so it has to exist
 * by then.
 */
#include "shell/ui/feedback/confirm_dialog.h"
#include "shell/ui/feedback/launch_url.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace halvane;

TEST(ConfirmDialog, AnswersTrueFalseOrNothing)
{
    QWidget window;
    window.show();
    struct Case
    {
        const char *press;
        std::optional<bool> answer;
    };
    for (const Case &c :
        { Case { "confirm", true }, Case { "cancel", false }, Case { "escape", std::nullopt } }) {
        auto future = showConfirmDialog(&window, "Quit", "Are you sure you want to quit app?", "Quit");
        ConfirmDialog *dialog = openConfirmDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->cancelButton()->text(), "Cancel");
        EXPECT_LE(dialog->maximumWidth(), 450);
        if (QByteArray(c.press) == "confirm")
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        else if (QByteArray(c.press) == "cancel")
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
        // Events run while the future is polled. Calling result() on an unfinished future would
        // block the very thread that has to handle the click.
        ASSERT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 2000)) << c.press;
        EXPECT_EQ(future.result(), c.answer) << c.press;
    }
}

TEST(ConfirmDialog, NoCancelLabelMeansNoCancelButtonAndLinksOpenSafely)
{
    QList<QUrl> opened;
    setUrlOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    ConfirmDialogOptions options;
    options.cancelLabel = std::nullopt;
    (void)showConfirmDialog(nullptr, "OK", "Read https://example.com/terms <b>now</b>", "Notice", options);
    ConfirmDialog *dialog = openConfirmDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->cancelButton(), nullptr);
    auto *message = dialog->findChild<QLabel *>("confirmDialogMessage");
    EXPECT_TRUE(message->text().contains("<a href=\"https://example.com/terms\">"));
    // Markup in the caller's message is escaped, so only the link built from the URL is live in
    // the label.
    EXPECT_TRUE(message->text().contains("&lt;b&gt;now"));
    Q_EMIT message->linkActivated("https://example.com/terms");
    EXPECT_EQ(opened, QList<QUrl> { QUrl("https://example.com/terms") });
    dialog->reject();
    // The opener refers to the local list above, so it is replaced before that list goes out of
    // scope.
    setUrlOpener({});
}
