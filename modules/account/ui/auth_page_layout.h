#pragma once

#include <QLineEdit>
#include <QMap>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace halvane {

// The common page of the account screens: logo and product name, the header, the form, an
// optional footer, in one centred scrolling column at most min(width - 70, 450) wide; the
// sign-in footer bar ("Settings | About | Accounts" and the version) at the bottom.
class AuthPageLayout : public QWidget
{
    Q_OBJECT

public:
    AuthPageLayout(
        const QString &header, QWidget *body, QWidget *footer = nullptr, QWidget *parent = nullptr);

    QString headerText() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_column = nullptr;
    QLabel *m_header = nullptr;
};

// The check of the e-mail fields: a local part of at most 64 characters, "@", a domain name or a
// bracketed IP literal, at most 254 characters in all.
bool isValidEmailAddress(const QString &text);

// One field of an account form: the line edit with its icon and label inside (the label's
// ":name" placeholders filled, not translated) and the error text under it. Its checks run
// only when the form is validated; after they pass, the form's field error of its name shows.
class AuthTextField : public QWidget
{
    Q_OBJECT

public:
    using Check = std::function<std::optional<QString>(const QString &text)>;

    AuthTextField(const QString &name, const QString &label, const QString &iconName, bool password,
        QWidget *parent = nullptr);

    QString name() const { return m_name; }
    QLineEdit *edit() const { return m_edit; }
    QString text() const { return m_edit->text(); }
    void setCheck(Check check) { m_check = std::move(check); }
    // Runs the check, then the field error; shows the first message. True when none.
    bool validate(const QMap<QString, QString> &fieldErrors);
    QString errorText() const;
    bool passwordHidden() const { return m_edit->echoMode() == QLineEdit::Password; }

private:
    QString m_name;
    QLineEdit *m_edit = nullptr;
    QLabel *m_error = nullptr;
    Check m_check;
};

// The terms box of the registration: "I've read and accept Terms and Privacy Policy", not
// ticked at start; it validates only when ticked ("This must be checked").
class TermsAcceptanceField : public QWidget
{
    Q_OBJECT

public:
    explicit TermsAcceptanceField(QWidget *parent = nullptr);
    QCheckBox *checkBox() const { return m_box; }
    bool validate();
    QString errorText() const;

private:
    QCheckBox *m_box = nullptr;
    QLabel *m_error = nullptr;
};

// A main button of the account forms: full width, 51 high.
QPushButton *authMainButton(const QString &text, QWidget *parent);
// A text button or link-like button.
QPushButton *authTextButton(const QString &text, QWidget *parent);

} // namespace halvane
