/*
 * Builds a fixed-width form for a new API key and hands the choices back through getters. The
 * constructor creates the fields and joins Enter and the button into one path: a click runs
 * validate(), and generateRequested follows if that passes. The receiver of the signal then reads
 * values(), chosenBucket() and chosenAccessType(). Submitting does not close the form here, so it
 * can be corrected and sent again.
 */
#include "account/ui/create_access_key_dialog.h"

#include "shell/ui/window/svg_icon.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace halvane {

CreateAccessKeyDialog::CreateAccessKeyDialog(const QStringList &bucketNames, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CreateAccessKeyDialog"));
    setWindowTitle(QStringLiteral("API key"));
    // The parent's screen is preferred, then the primary one. With neither, a width of 1280 is
    // assumed below.
    const QScreen *screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1280;
    // The width is capped at 450 and at nine tenths of the screen: 1280 gives 1152 and so 450,
    // while 400 gives 360.
    setFixedWidth(std::min(450, screenWidth * 9 / 10));

    auto *column = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(svgTintedIcon(QStringLiteral(":/icons/account/key.svg")).pixmap(24, 24));
    auto *title = new QLabel(QStringLiteral("API key"), this);
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    title->setFont(font);
    header->addWidget(icon);
    header->addWidget(title, 1);
    column->addLayout(header);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("keyNameEdit"));
    m_name->setPlaceholderText(QStringLiteral("Key name (optional)"));
    m_name->setAccessibleName(QStringLiteral("Key name (optional)"));
    column->addWidget(new QLabel(QStringLiteral("Key name (optional)"), this));
    column->addWidget(m_name);
    m_nameError = new QLabel(this);
    m_nameError->setObjectName(QStringLiteral("keyNameError"));
    m_nameError->setStyleSheet(QStringLiteral("color: #d32f2f;"));
    m_nameError->hide();
    column->addWidget(m_nameError);

    m_bucket = new QComboBox(this);
    m_bucket->setObjectName(QStringLiteral("bucketBox"));
    m_bucket->setAccessibleName(QStringLiteral("Bucket"));
    // This item carries no data, which is how chosenBucket() tells it from a bucket that happens
    // to have the same name.
    m_bucket->addItem(QStringLiteral("All buckets"));
    for (const QString &name : bucketNames)
        m_bucket->addItem(name, name);
    column->addWidget(m_bucket);

    m_access = new QButtonGroup(this);
    const struct
    {
        AccessType type;
        const char *label;
    } choices[] = { { AccessType::read_write, "Read & write" }, { AccessType::read, "Read only" },
        { AccessType::write, "Write only" } };
    for (const auto &choice : choices) {
        // "&" would make a shortcut of the next letter.
        auto *button
            = new QRadioButton(QString::fromUtf8(choice.label).replace(u'&', QStringLiteral("&&")), this);
        button->setAccessibleName(QString::fromUtf8(choice.label));
        button->setObjectName(QStringLiteral("access_") + enumToName(choice.type));
        // The enum value serves as the button id, so accessButton() and chosenAccessType() can
        // cast between the two.
        m_access->addButton(button, int(choice.type));
        column->addWidget(button);
    }
    // A preset choice keeps checkedId() from being -1, which is no access type. The buttons must
    // be in the group before this lookup.
    m_access->button(int(AccessType::read_write))->setChecked(true);

    m_generate = new QPushButton(QStringLiteral("Generate"), this);
    m_generate->setObjectName(QStringLiteral("generateButton"));
    m_generate->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_generate);
    column->addLayout(buttons);

    // Enter in the field ends the input and generates, as the default button does.
    connect(m_name, &QLineEdit::returnPressed, m_generate, &QPushButton::click);
    connect(m_generate, &QPushButton::clicked, this, [this] {
        if (validate())
            Q_EMIT generateRequested();
    });
}

QRadioButton *CreateAccessKeyDialog::accessButton(AccessType type) const
{
    return qobject_cast<QRadioButton *>(m_access->button(int(type)));
}

QString CreateAccessKeyDialog::keyNameError() const
{
    // isHidden() reports the label's own state, so an error is also returned while the dialog
    // itself is not on screen.
    return m_nameError->isHidden() ? QString() : m_nameError->text();
}

bool CreateAccessKeyDialog::validate()
{
    // size() counts UTF-16 units: 32 pass, 33 fail, and a character outside the basic plane counts
    // as two.
    if (m_name->text().size() > kMaxKeyNameLength) {
        m_nameError->setText(QStringLiteral("Value too long"));
        m_nameError->show();
        return false;
    }
    m_nameError->hide();
    // Reached only by a name that passed, so a rejected one leaves the earlier entry in place. An
    // empty name is stored as an empty string.
    m_values.insert(QStringLiteral("keyName"), m_name->text());
    return true;
}

std::optional<QString> CreateAccessKeyDialog::chosenBucket() const
{
    const QVariant data = m_bucket->currentData();
    if (!data.isValid())
        return std::nullopt;
    return data.toString();
}

AccessType CreateAccessKeyDialog::chosenAccessType() const
{
    return AccessType(m_access->checkedId());
}

} // namespace halvane
