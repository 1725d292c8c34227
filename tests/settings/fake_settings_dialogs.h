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
    std::optional<bool> confirm(QWidget *, const Confirm &question) override
    {
        asked << question.title;
        return take(confirmAnswers, std::optional<bool>());
    }
    std::optional<TextResult> askText(QWidget *, const TextField &field) override
    {
        asked << field.title;
        std::optional<TextResult> answer = take(textAnswers, std::optional<TextResult>());
        if (answer && answer->button != field.buttons.last() && field.onButton) {
            field.onButton(answer->button, answer->text);
        } else if (answer && field.validate) {
            if (const auto error = field.validate(answer->text)) {
                fieldErrors << *error;
                return std::nullopt;
            }
        }
        return answer;
    }
    std::optional<int> choose(
        QWidget *, const QString &title, const QStringList &, int, const QString &) override
    {
        asked << title;
        return take(choices, std::optional<int>());
    }
    std::optional<QString> passcodeSetup(QWidget *) override { return take(pins, std::optional<QString>()); }
    std::optional<QString> pickFile(QWidget *, const QString &) override
    {
        return take(files, std::optional<QString>());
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
