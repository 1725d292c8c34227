#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace halvane {

// The dialogs, overlay and desktop services the settings sections use. The default shows Qt
// dialogs over the page and the shell's toasts and loading overlay; tests put their own in place.
// Dialogs never wait in a loop of their own: each opens over its parent and answers through its
// callback, which runs only while the parent lives. The parent owns the dialog, so a navigation
// that takes the page away closes it.
class SettingsDialogs
{
public:
    virtual ~SettingsDialogs() = default;

    template <typename T> using Answer = std::function<void(const T &)>;

    struct Confirm
    {
        QString title;
        QString message; // plain text, or HTML when `html`
        QString confirmLabel;
        QString cancelLabel; // empty: no cancel button
        bool html = false;
        bool warning = false;
    };
    // True for the confirm button, false for cancel, none when dismissed.
    void confirm(QWidget *parent, const Confirm &question, Answer<std::optional<bool>> answered = {});

    struct TextField
    {
        QString title;
        QString hint;
        QString initial;
        // The error to show under the field, or none when the text is acceptable.
        std::function<std::optional<QString>(const QString &)> validate;
        // The buttons in order; the last one saves after validation.
        QStringList buttons;
        // A button other than the last: its text, given the typed text; true closes the dialog.
        std::function<bool(const QString &button, QString &text)> onButton;
        bool password = false;
    };
    // The button pressed with the text typed, or none when dismissed.
    struct TextResult
    {
        QString button;
        QString text;
    };
    void askText(QWidget *parent, const TextField &field, Answer<std::optional<TextResult>> answered);

    // One of the choices, or none for "Cancel".
    void choose(QWidget *parent, const QString &title, const QStringList &choices, int current,
        const QString &helpLink, Answer<std::optional<int>> answered);

    // A new 6-digit PIN typed twice, or none.
    void passcodeSetup(QWidget *parent, Answer<std::optional<QString>> answered);
    void pickFile(QWidget *parent, const QString &title, Answer<std::optional<QString>> answered);

    virtual void showOverlay(QWidget *parent, const QString &text);
    virtual void updateOverlay(const QString &text);
    virtual void hideOverlay();

    virtual void toast(QWidget *parent, const QString &text, int durationMs);
    virtual void errorToast(QWidget *parent, const QString &text);
    virtual void warningToast(QWidget *parent, const QString &text, int durationMs);

    virtual void copyToClipboard(const QString &text);
    virtual void openUrl(const QString &url);

protected:
    // Each opens its dialog and answers once, later or at once; the public calls above make sure
    // the answer reaches nobody once the parent is gone.
    virtual void openConfirm(QWidget *parent, const Confirm &question, Answer<std::optional<bool>> answered);
    virtual void openText(
        QWidget *parent, const TextField &field, Answer<std::optional<TextResult>> answered);
    virtual void openChoice(QWidget *parent, const QString &title, const QStringList &choices, int current,
        const QString &helpLink, Answer<std::optional<int>> answered);
    virtual void openPasscodeSetup(QWidget *parent, Answer<std::optional<QString>> answered);
    virtual void openFilePicker(
        QWidget *parent, const QString &title, Answer<std::optional<QString>> answered);
};

// The one-field form of the settings ("Set user agent", the time-outs, the storage class, the
// encryption password): the last button validates and saves, the others run `onButton`.
class SettingsTextDialog : public QDialog
{
    Q_OBJECT
public:
    SettingsTextDialog(const SettingsDialogs::TextField &field, QWidget *parent = nullptr);
    // The button pressed with the text typed; none while open or when dismissed.
    std::optional<SettingsDialogs::TextResult> result() const { return m_result; }

private:
    void press(const QString &button, bool saves);

    SettingsDialogs::TextField m_field;
    QLineEdit *m_edit;
    QLabel *m_error;
    std::optional<SettingsDialogs::TextResult> m_result;
};

// A title (with an optional help link) over one radio row per choice and "Cancel"; choosing a row
// closes it with that choice (the theme and the cache mode).
class SettingsChoiceDialog : public QDialog
{
    Q_OBJECT
public:
    SettingsChoiceDialog(const QString &title, const QStringList &choices, int current,
        const QString &helpLink = {}, QWidget *parent = nullptr);
    std::optional<int> chosen() const { return m_chosen; }

Q_SIGNALS:
    void helpRequested();

private:
    std::optional<int> m_chosen;
};

// "Set up lock PIN": a 6-digit PIN typed twice; the dialog accepts once both agree.
class PasscodeSetupDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PasscodeSetupDialog(QWidget *parent = nullptr);
    std::optional<QString> pin() const { return m_pin; }

private:
    void typed(const QString &text);

    QLabel *m_prompt;
    QLineEdit *m_edit;
    QString m_first;
    std::optional<QString> m_pin;
};

} // namespace halvane
