/*
 * Opens the questions, toasts and overlays of the settings pages and hands answers back through
 * callbacks. The public question methods wrap the callback in whileAlive() and pass it to a
 * matching open function, which creates a dialog that deletes itself on close and returns before
 * the user has replied. The answer is read when the dialog emits finished, and is an optional that
 * may be empty. The text, choice and passcode dialogs store their outcome in a member before they
 * close. Toasts, overlays and links are passed to the shell's functions.
 */
#include "settings/ui/settings_dialogs.h"

#include "shell/ui/feedback/launch_url.h"
#include "shell/ui/feedback/loading_overlay.h"
#include "shell/ui/feedback/toasts.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace halvane {

namespace {

// The answer reaches its caller only while the parent lives: the page that asked may be gone by
// the time a dialog (or a test's stand-in) answers.
template <typename T>
SettingsDialogs::Answer<T> whileAlive(QWidget *parent, SettingsDialogs::Answer<T> answered)
{
    QPointer<QWidget> guard(parent);
    // A null guard alone is ambiguous. A question asked with no parent has parented false and is
    // always answered; one whose parent was destroyed has parented true and a null guard, and its
    // answer is dropped.
    const bool parented = parent != nullptr;
    return [guard, parented, answered = std::move(answered)](const T &value) {
        if (answered && (!parented || guard))
            answered(value);
    };
}

} // namespace

// The guard is added before openConfirm() is called, so the open function need not check the
// parent when it answers. The four question methods below follow the same pattern.
void SettingsDialogs::confirm(QWidget *parent, const Confirm &question, Answer<std::optional<bool>> answered)
{
    openConfirm(parent, question, whileAlive(parent, std::move(answered)));
}

void SettingsDialogs::askText(
    QWidget *parent, const TextField &field, Answer<std::optional<TextResult>> answered)
{
    openText(parent, field, whileAlive(parent, std::move(answered)));
}

void SettingsDialogs::choose(QWidget *parent, const QString &title, const QStringList &choices, int current,
    const QString &helpLink, Answer<std::optional<int>> answered)
{
    openChoice(parent, title, choices, current, helpLink, whileAlive(parent, std::move(answered)));
}

void SettingsDialogs::passcodeSetup(QWidget *parent, Answer<std::optional<QString>> answered)
{
    openPasscodeSetup(parent, whileAlive(parent, std::move(answered)));
}

void SettingsDialogs::pickFile(QWidget *parent, const QString &title, Answer<std::optional<QString>> answered)
{
    openFilePicker(parent, title, whileAlive(parent, std::move(answered)));
}

void SettingsDialogs::openConfirm(
    QWidget *parent, const Confirm &question, Answer<std::optional<bool>> answered)
{
    auto *box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(question.title);
    box->setText(question.title);
    box->setInformativeText(question.message);
    box->setTextFormat(question.html ? Qt::RichText : Qt::PlainText);
    box->setIcon(question.warning ? QMessageBox::Warning : QMessageBox::Question);
    QPushButton *yes = box->addButton(question.confirmLabel, QMessageBox::AcceptRole);
    QPushButton *no = question.cancelLabel.isEmpty()
        ? nullptr
        : box->addButton(question.cancelLabel, QMessageBox::RejectRole);
    // Escape and closing the window count as this button: the answer is false when there is a
    // cancel button, and true when the box has only the confirm button.
    box->setEscapeButton(no ? static_cast<QAbstractButton *>(no) : yes);
    // The clicked button is read inside finished, while the box still exists. If it is neither of
    // the two, the answer stays empty.
    QObject::connect(box, &QDialog::finished, box, [box, yes, no, answered] {
        std::optional<bool> answer;
        if (box->clickedButton() == yes)
            answer = true;
        else if (no && box->clickedButton() == no)
            answer = false;
        answered(answer);
    });
    // open() does not block, so the caller has no answer yet when this function returns.
    box->open();
}

void SettingsDialogs::openText(
    QWidget *parent, const TextField &field, Answer<std::optional<TextResult>> answered)
{
    auto *dialog = new SettingsTextDialog(field, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answered] { answered(dialog->result()); });
    dialog->open();
}

void SettingsDialogs::openChoice(QWidget *parent, const QString &title, const QStringList &choices,
    int current, const QString &helpLink, Answer<std::optional<int>> answered)
{
    auto *dialog = new SettingsChoiceDialog(title, choices, current, helpLink, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Following the help link leaves the dialog open. The lambda uses this, so the SettingsDialogs
    // object must outlive the dialog.
    QObject::connect(
        dialog, &SettingsChoiceDialog::helpRequested, dialog, [this, helpLink] { openUrl(helpLink); });
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answered] { answered(dialog->chosen()); });
    dialog->open();
}

SettingsTextDialog::SettingsTextDialog(const SettingsDialogs::TextField &field, QWidget *parent)
    : QDialog(parent)
    , m_field(field)
    , m_edit(new QLineEdit(field.initial, this))
    , m_error(new QLabel(this))
{
    setWindowTitle(field.title);
    auto *title = new QLabel(field.title, this);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    m_edit->setPlaceholderText(field.hint);
    m_edit->setAccessibleName(field.hint.isEmpty() ? field.title : field.hint);
    m_edit->setMinimumWidth(320);
    if (field.password)
        m_edit->setEchoMode(QLineEdit::Password);
    m_error->setForegroundRole(QPalette::BrightText);
    m_error->hide();
    // The buttons stay in the given order; a button box would sort them by role.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (qsizetype i = 0; i < field.buttons.size(); ++i) {
        const QString name = field.buttons[i];
        // The last button is the one that saves: with "Use default" and "Save", that is index 1.
        // It alone is the default button, and auto-default is off for all of them, so Enter in the
        // edit field saves instead of pressing a neighbour.
        const bool saves = i == field.buttons.size() - 1;
        auto *button = new QPushButton(name, this);
        button->setAutoDefault(false);
        if (saves)
            button->setDefault(true);
        connect(button, &QPushButton::clicked, this, [this, name, saves] { press(name, saves); });
        buttons->addWidget(button);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(m_edit);
    layout->addWidget(m_error);
    layout->addLayout(buttons);
}

// A button that does not save skips validation. Its onButton handler may rewrite the text, which
// goes back into the field, and decides whether to close; without a handler the dialog closes. For
// example, a handler that sets a default and returns false leaves the dialog open showing that
// default. Closing this way still sets m_result although the dialog is rejected, so callers must
// check the button name and not just that a result exists.
void SettingsTextDialog::press(const QString &button, bool saves)
{
    QString text = m_edit->text();
    if (!saves) {
        const bool close = m_field.onButton ? m_field.onButton(button, text) : true;
        m_edit->setText(text);
        if (close) {
            m_result = SettingsDialogs::TextResult { button, text };
            done(QDialog::Rejected);
        }
        return;
    }
    if (m_field.validate) {
        // A message from the validator keeps the dialog open with the typed text in place, so it
        // can be corrected.
        if (const auto message = m_field.validate(text)) {
            m_error->setText(*message);
            m_error->show();
            return;
        }
    }
    m_result = SettingsDialogs::TextResult { button, text };
    done(QDialog::Accepted);
}

SettingsChoiceDialog::SettingsChoiceDialog(
    const QString &title, const QStringList &choices, int current, const QString &helpLink, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    auto *layout = new QVBoxLayout(this);
    auto *head = new QHBoxLayout;
    auto *heading = new QLabel(title, this);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    head->addWidget(heading);
    head->addStretch(1);
    if (!helpLink.isEmpty()) {
        auto *help = new QPushButton(QStringLiteral("VFS cache modes documentation"), this);
        help->setFlat(true);
        connect(help, &QPushButton::clicked, this, &SettingsChoiceDialog::helpRequested);
        head->addWidget(help);
    }
    layout->addLayout(head);
    for (int i = 0; i < choices.size(); ++i) {
        auto *radio = new QRadioButton(choices[i], this);
        // A current index outside the list leaves every button unchecked.
        radio->setChecked(i == current);
        // clicked is not emitted by setChecked(), so preselecting an entry does not close the
        // dialog, and clicking the entry already selected still counts as an answer.
        connect(radio, &QRadioButton::clicked, this, [this, i] {
            m_chosen = i;
            accept();
        });
        layout->addWidget(radio);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

PasscodeSetupDialog::PasscodeSetupDialog(QWidget *parent)
    : QDialog(parent)
    , m_prompt(new QLabel(QStringLiteral("Please enter new passcode."), this))
    , m_edit(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Set up lock PIN"));
    m_edit->setEchoMode(QLineEdit::Password);
    m_edit->setMaxLength(6);
    // Together with the length limit this admits only up to six digits, which lets typed() judge
    // the input by its length alone.
    m_edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,6}")), m_edit));
    m_edit->setAccessibleName(QStringLiteral("Passcode"));
    auto *reset = new QPushButton(QStringLiteral("Reset input"), this);
    connect(reset, &QPushButton::clicked, m_edit, &QLineEdit::clear);
    connect(m_edit, &QLineEdit::textChanged, this, &PasscodeSetupDialog::typed);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_edit);
    layout->addWidget(reset);
}

// Takes the passcode in two rounds and acts only on the sixth digit. Typing 123456 fills m_first
// and changes the prompt; typing 123456 again sets m_pin and accepts. A second entry of 654321
// just empties the field: m_first is kept, so the next try is again compared with 123456.
void PasscodeSetupDialog::typed(const QString &text)
{
    if (text.size() < 6)
        return;
    if (m_first.isEmpty()) {
        m_first = text;
        m_prompt->setText(QStringLiteral("Please confirm new passcode."));
        // Clearing waits for the event loop because this runs inside the edit's own textChanged
        // signal. The clear then calls typed() once more with empty text, which the length check
        // ignores.
        QTimer::singleShot(0, m_edit, &QLineEdit::clear);
        return;
    }
    if (text == m_first) {
        m_pin = text;
        accept();
        return;
    }
    QTimer::singleShot(0, m_edit, &QLineEdit::clear);
}

void SettingsDialogs::openPasscodeSetup(QWidget *parent, Answer<std::optional<QString>> answered)
{
    auto *dialog = new PasscodeSetupDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answered] { answered(dialog->pin()); });
    dialog->open();
}

void SettingsDialogs::openFilePicker(
    QWidget *parent, const QString &title, Answer<std::optional<QString>> answered)
{
    auto *dialog = new QFileDialog(parent, title);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answered](int result) {
        // The result code is checked as well as the list, because selectedFiles() can hold a path,
        // such as the current directory, even when nothing was accepted.
        const QStringList files = dialog->selectedFiles();
        if (result != QDialog::Accepted || files.isEmpty() || files.first().isEmpty())
            answered(std::nullopt);
        else
            answered(files.first());
    });
    dialog->open();
}

void SettingsDialogs::showOverlay(QWidget *parent, const QString &text)
{
    // The overlay is given the parent's whole window, not just the section that asked.
    showLoadingOverlay({ .message = text, .context = parent ? parent->window() : nullptr });
}

void SettingsDialogs::updateOverlay(const QString &text)
{
    // The shell's overlay keeps its text: a new one takes its place.
    if (!loadingOverlayShown() || currentLoadingOverlay()->message() == text)
        return;
    // Read before hiding, because afterwards there may be no current overlay to ask for its
    // window.
    QWidget *window = currentLoadingOverlay()->parentWidget();
    hideLoadingOverlay();
    showLoadingOverlay({ .message = text, .context = window });
}

void SettingsDialogs::hideOverlay()
{
    hideLoadingOverlay();
}

// The widget is ignored, since showToast() takes no parent. A duration of 0 or less keeps the
// default of ToastOptions, so passing 0 means the usual time and not an instant toast.
void SettingsDialogs::toast(QWidget *, const QString &text, int durationMs)
{
    ToastOptions options;
    if (durationMs > 0)
        options.durationMs = durationMs;
    showToast(text, options);
}

void SettingsDialogs::errorToast(QWidget *, const QString &text)
{
    showErrorToast(text);
}

void SettingsDialogs::warningToast(QWidget *, const QString &text, int durationMs)
{
    ToastOptions options;
    if (durationMs > 0)
        options.durationMs = durationMs;
    showWarningToast(text, options);
}

void SettingsDialogs::copyToClipboard(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

void SettingsDialogs::openUrl(const QString &url)
{
    launchUrlSafely(url);
}

} // namespace halvane
