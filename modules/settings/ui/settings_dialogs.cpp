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

std::optional<bool> SettingsDialogs::confirm(QWidget *parent, const Confirm &question)
{
    QMessageBox box(parent);
    box.setWindowTitle(question.title);
    box.setText(question.title);
    box.setInformativeText(question.message);
    box.setTextFormat(question.html ? Qt::RichText : Qt::PlainText);
    box.setIcon(question.warning ? QMessageBox::Warning : QMessageBox::Question);
    QPushButton *yes = box.addButton(question.confirmLabel, QMessageBox::AcceptRole);
    QPushButton *no = question.cancelLabel.isEmpty()
        ? nullptr
        : box.addButton(question.cancelLabel, QMessageBox::RejectRole);
    box.setEscapeButton(no ? static_cast<QAbstractButton *>(no) : yes);
    box.exec();
    if (box.clickedButton() == yes)
        return true;
    if (no && box.clickedButton() == no)
        return false;
    return std::nullopt;
}

std::optional<SettingsDialogs::TextResult> SettingsDialogs::askText(QWidget *parent, const TextField &field)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(field.title);
    auto *title = new QLabel(field.title, &dialog);
    auto *edit = new QLineEdit(field.initial, &dialog);
    edit->setPlaceholderText(field.hint);
    edit->setAccessibleName(field.hint.isEmpty() ? field.title : field.hint);
    if (field.password)
        edit->setEchoMode(QLineEdit::Password);
    auto *error = new QLabel(&dialog);
    error->setForegroundRole(QPalette::BrightText);
    error->hide();
    auto *buttons = new QDialogButtonBox(&dialog);
    std::optional<TextResult> result;
    for (qsizetype i = 0; i < field.buttons.size(); ++i) {
        const QString name = field.buttons[i];
        const bool saves = i == field.buttons.size() - 1;
        QPushButton *button
            = buttons->addButton(name, saves ? QDialogButtonBox::AcceptRole : QDialogButtonBox::ActionRole);
        if (saves)
            button->setDefault(true);
        QObject::connect(button, &QPushButton::clicked, &dialog, [&, name, saves] {
            QString text = edit->text();
            if (!saves) {
                const bool close = field.onButton ? field.onButton(name, text) : true;
                edit->setText(text);
                if (close) {
                    result = TextResult { name, text };
                    dialog.done(QDialog::Rejected);
                }
                return;
            }
            if (field.validate) {
                if (const auto message = field.validate(text)) {
                    error->setText(*message);
                    error->show();
                    return;
                }
            }
            result = TextResult { name, text };
            dialog.done(QDialog::Accepted);
        });
    }
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(title);
    layout->addWidget(edit);
    layout->addWidget(error);
    layout->addWidget(buttons);
    dialog.exec();
    return result;
}

std::optional<int> SettingsDialogs::choose(
    QWidget *parent, const QString &title, const QStringList &choices, int current, const QString &helpLink)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(title, &dialog));
    if (!helpLink.isEmpty()) {
        auto *help = new QPushButton(QStringLiteral("VFS cache modes documentation"), &dialog);
        help->setFlat(true);
        QObject::connect(help, &QPushButton::clicked, &dialog, [this, helpLink] { openUrl(helpLink); });
        layout->addWidget(help);
    }
    std::optional<int> chosen;
    for (int i = 0; i < choices.size(); ++i) {
        auto *radio = new QRadioButton(choices[i], &dialog);
        radio->setChecked(i == current);
        QObject::connect(radio, &QRadioButton::clicked, &dialog, [&, i] {
            chosen = i;
            dialog.accept();
        });
        layout->addWidget(radio);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.exec();
    return chosen;
}

std::optional<QString> SettingsDialogs::passcodeSetup(QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Set up lock PIN"));
    auto *prompt = new QLabel(QStringLiteral("Please enter new passcode."), &dialog);
    auto *edit = new QLineEdit(&dialog);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(6);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,6}")), edit));
    edit->setAccessibleName(QStringLiteral("Passcode"));
    auto *reset = new QPushButton(QStringLiteral("Reset input"), &dialog);
    QString first;
    std::optional<QString> pin;
    QObject::connect(reset, &QPushButton::clicked, edit, &QLineEdit::clear);
    QObject::connect(edit, &QLineEdit::textChanged, &dialog, [&](const QString &text) {
        if (text.size() < 6)
            return;
        if (first.isEmpty()) {
            first = text;
            prompt->setText(QStringLiteral("Please confirm new passcode."));
            QTimer::singleShot(0, edit, &QLineEdit::clear);
            return;
        }
        if (text == first) {
            pin = text;
            dialog.accept();
            return;
        }
        QTimer::singleShot(0, edit, &QLineEdit::clear);
    });
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(prompt);
    layout->addWidget(edit);
    layout->addWidget(reset);
    dialog.exec();
    return pin;
}

std::optional<QString> SettingsDialogs::pickFile(QWidget *parent, const QString &title)
{
    const QString path = QFileDialog::getOpenFileName(parent, title);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

void SettingsDialogs::showOverlay(QWidget *parent, const QString &text)
{
    showLoadingOverlay({ .message = text, .context = parent ? parent->window() : nullptr });
}

void SettingsDialogs::updateOverlay(const QString &text)
{
    // The shell's overlay keeps its text: a new one takes its place.
    if (!loadingOverlayShown() || currentLoadingOverlay()->message() == text)
        return;
    QWidget *window = currentLoadingOverlay()->parentWidget();
    hideLoadingOverlay();
    showLoadingOverlay({ .message = text, .context = window });
}

void SettingsDialogs::hideOverlay()
{
    hideLoadingOverlay();
}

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
