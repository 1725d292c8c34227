/*
 * Plays the user for code that opens dialogs. A test fills the answer queues beforehand; each open
 * method takes the next entry and calls back before it returns, and an empty queue counts as a
 * dismissed dialog. Texts shown to the user collect in public lists, which a test reads and clears
 * itself. Nothing here touches widgets, so the parent arguments go unused.
 */
#pragma once

#include "settings/ui/settings_dialogs.h"

#include <QList>
#include <QStringList>

#include <deque>

namespace halvane::test {

// Answers the dialogs from queues and records what the user would have seen.
class FakeSettingsDialogs : public SettingsDialogs
{
public:
    // Answers at once, as a user who had the answer ready would.
    void openConfirm(QWidget *, const Confirm &question, Answer<std::optional<bool>> answered) override
    {
        // Noted before answering, because the callback may open the next dialog and its title has
        // to come after this one.
        asked << question.title;
        answered(take(confirmAnswers, std::optional<bool>()));
    }
    void openText(QWidget *, const TextField &field, Answer<std::optional<TextResult>> answered) override
    {
        asked << field.title;
        std::optional<TextResult> answer = take(textAnswers, std::optional<TextResult>());
        // The last button is the one that validates. For another, such as "Use default" before
        // "Save", onButton runs instead and may rewrite the text that is then answered.
        if (answer && answer->button != field.buttons.last() && field.onButton) {
            field.onButton(answer->button, answer->text);
        } else if (answer && field.validate) {
            if (const auto error = field.validate(answer->text)) {
                fieldErrors << *error;
                // A refused text ends as a dismissal, where the real dialog would stay open.
                answer.reset();
            }
        }
        answered(answer);
    }
    void openChoice(QWidget *, const QString &title, const QStringList &, int, const QString &,
        Answer<std::optional<int>> answered) override
    {
        asked << title;
        answered(take(choices, std::optional<int>()));
    }
    void openPasscodeSetup(QWidget *, Answer<std::optional<QString>> answered) override
    {
        answered(take(pins, std::optional<QString>()));
    }
    void openFilePicker(QWidget *, const QString &, Answer<std::optional<QString>> answered) override
    {
        answered(take(files, std::optional<QString>()));
    }
    void showOverlay(QWidget *, const QString &text) override { overlays << text; }
    void updateOverlay(const QString &text) override { overlays << text; }
    void hideOverlay() override { overlays << QStringLiteral("hidden"); }
    void toast(QWidget *, const QString &text, int) override { toasts << text; }
    void errorToast(QWidget *, const QString &text) override { errors << text; }
    void warningToast(QWidget *, const QString &text, int) override { warnings << text; }
    void copyToClipboard(const QString &text) override { clipboard = text; }
    void openUrl(const QString &url) override { opened << url; }

    std::deque<std::optional<bool>> confirmAnswers;
    std::deque<std::optional<TextResult>> textAnswers;
    std::deque<std::optional<int>> choices;
    std::deque<std::optional<QString>> pins;
    std::deque<std::optional<QString>> files;
    QStringList asked, overlays, toasts, errors, warnings, opened, fieldErrors;
    QString clipboard;

private:
    // T is deduced from both arguments, so callers pass an empty optional of the queue's exact
    // type, not std::nullopt.
    template <typename T> static T take(std::deque<T> &queue, T fallback)
    {
        if (queue.empty())
            return fallback;
        T value = queue.front();
        queue.pop_front();
        return value;
    }
};

} // namespace halvane::test
