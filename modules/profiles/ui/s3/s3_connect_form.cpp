/*
 * Builds the S3 connect form and runs its actions: connecting, listing buckets, creating one and
 * setting a region. S3ConnectFormState holds the values; the fields write to it on every change
 * and ask it for their messages. Each action that needs the fields first copies them to the state
 * with saveFields(). Connecting goes through a ConnectFormBinding, whose callbacks let the shared
 * connect routine validate the form, build the profile and hand back field errors. The busy flag
 * spans that whole run.
 */
#include "profiles/ui/s3/s3_connect_form.h"

#include "profiles/profile_controller.h"
#include "profiles/ui/form_text_field.h"
#include "profiles/ui/rclone/provider_chooser_dialog.h"
#include "profiles/ui/s3/bucket_chooser_dialog.h"
#include "profiles/ui/s3/create_bucket_dialog.h"
#include "profiles/ui/s3/custom_region_dialog.h"
#include "profiles/ui/s3/s3_connect_form_state.h"
#include "s3/checks/connection_check.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace halvane {

namespace {

// A plain text and a link after it, one footer line.
QWidget *footerLine(const QString &text, const QString &link, std::function<void()> action, QWidget *parent)
{
    auto *line = new QWidget(parent);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch();
    layout->addWidget(new QLabel(text, line));
    auto *button = new QPushButton(link, line);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("color: palette(link); text-decoration: underline;"));
    // The line is the connection's context, so the action can't run once the line is gone.
    QObject::connect(button, &QPushButton::clicked, line, std::move(action));
    layout->addWidget(button);
    layout->addStretch();
    return line;
}

} // namespace

// The fields and buttons start without a parent and get one when their layouts are placed in the
// widgets below.
S3ConnectForm::S3ConnectForm(
    const std::optional<StorageProfile> &input, ConnectionScreenHost host, QWidget *parent)
    : QWidget(parent)
    , m_state(new S3ConnectFormState(input, host, this))
    , m_keyId(new FormTextField(QStringLiteral("Access key ID")))
    , m_secret(new FormTextField(QStringLiteral("Secret access key"), true))
    , m_endpoint(new FormTextField(QStringLiteral("S3 endpoint")))
    , m_bucket(new FormTextField(QStringLiteral("Bucket name")))
    , m_terms(new QCheckBox)
    , m_termsMessage(new QLabel)
    , m_connect(new QPushButton(QStringLiteral("Connect")))
{
    setObjectName(QStringLiteral("S3ConnectForm"));
    auto *column = new QWidget;
    column->setMaximumWidth(460);
    auto *form = new QVBoxLayout(column);
    auto *header = new QLabel(QStringLiteral("Connect with S3 endpoint"));
    QFont headerFont = header->font();
    headerFont.setPixelSize(18);
    header->setFont(headerFont);
    form->addWidget(header);

    const struct
    {
        FormTextField *field;
        const char *key;
    } fields[] = { { m_keyId, "keyId" }, { m_secret, "applicationKey" }, { m_endpoint, "endpoint" },
        { m_bucket, "bucketName" } };
    for (const auto &entry : fields) {
        const QString key = QString::fromLatin1(entry.key);
        // The text is set before textChanged is connected, so filling the form writes nothing
        // back. The bucket name is left out and has to be entered or picked again.
        if (input && key != u"bucketName")
            entry.field->setText(m_state->value(key).value_or(QString()));
        // The state is asked at each validation, so messages added to it later through
        // addFieldErrors() can appear under the right field.
        entry.field->setValidator(
            [this, key](const QString &text) { return m_state->fieldMessage(key, text); });
        connect(entry.field, &FormTextField::textChanged, this,
            [this, key](const QString &text) { m_state->setValue(key, text); });
        form->addWidget(entry.field);
    }
    m_keyId->edit()->setObjectName(QStringLiteral("username"));
    m_secret->edit()->setObjectName(QStringLiteral("password"));
    m_endpoint->edit()->setObjectName(QStringLiteral("url"));
    m_bucket->edit()->setObjectName(QStringLiteral("name"));
    connect(m_keyId->edit(), &QLineEdit::returnPressed, m_secret->edit(), qOverload<>(&QWidget::setFocus));
    connect(m_secret->edit(), &QLineEdit::returnPressed, m_endpoint->edit(), qOverload<>(&QWidget::setFocus));
    // Enter walks from the key to the secret to the endpoint and submits there. If the bucket name
    // is still missing or wrong, validate() moves the focus on to the failing field.
    connect(m_endpoint->edit(), &QLineEdit::returnPressed, this, [this] {
        if (!m_state->isBusy())
            connectS3FromForm();
    });
    connect(m_bucket->edit(), &QLineEdit::returnPressed, m_terms, qOverload<>(&QWidget::setFocus));

    // The field doesn't switch itself: its toggle goes to the state, and the state's signal comes
    // back to show or hide the secret.
    connect(m_secret, &FormTextField::secretToggled, m_state, &S3ConnectFormState::toggleShowSecret);
    connect(m_state, &S3ConnectFormState::showSecretChanged, m_secret, &FormTextField::setSecretShown);
    connect(m_endpoint->addTrailingAction(QStringLiteral("globe"), QStringLiteral("Add custom region")),
        &QAction::triggered, this, &S3ConnectForm::showCustomRegionDialog);
    connect(m_bucket->addTrailingAction(QStringLiteral("list"), QStringLiteral("List existing buckets")),
        &QAction::triggered, this, &S3ConnectForm::listBucketsForConnectForm);
    connect(m_bucket->addTrailingAction(QStringLiteral("add"), QStringLiteral("Create new bucket")),
        &QAction::triggered, this, &S3ConnectForm::showCreateBucketForConnectForm);
    // A name set by the state, such as that of a newly created bucket, reaches the visible field
    // this way.
    connect(m_state, &S3ConnectFormState::bucketNameSet, m_bucket, &FormTextField::setText);

    // The terms acceptance: a checkbox before the text with its two links.
    auto *terms = new QWidget;
    auto *termsLayout = new QGridLayout(terms);
    termsLayout->setContentsMargins(0, 0, 0, 0);
    auto *termsText = new QLabel(QStringLiteral("I've read and accept <a href=\"%1\">Terms</a> and "
                                                "<a href=\"%2\">Privacy Policy</a>")
                                     .arg(websiteUrl(QStringLiteral("/terms")).toString(),
                                         websiteUrl(QStringLiteral("/privacy")).toString()));
    QFont termsFont = termsText->font();
    termsFont.setPixelSize(14);
    termsText->setFont(termsFont);
    termsText->setTextFormat(Qt::RichText);
    // With this off, QLabel emits linkActivated and the host opens the link.
    termsText->setOpenExternalLinks(false);
    connect(termsText, &QLabel::linkActivated, this,
        [this](const QString &link) { m_state->host().open(QUrl(link)); });
    // The checkbox has no text of its own, since the label beside it carries the links; screen
    // readers need this name.
    m_terms->setAccessibleName(QStringLiteral("I've read and accept Terms and Privacy Policy"));
    m_termsMessage->setStyleSheet(QStringLiteral("color: #e5484d;"));
    m_termsMessage->hide();
    termsLayout->addWidget(m_terms, 0, 0);
    termsLayout->addWidget(termsText, 0, 1);
    termsLayout->addWidget(m_termsMessage, 1, 1);
    termsLayout->setColumnStretch(1, 1);
    form->addWidget(terms);

    m_connect->setMinimumHeight(51);
    m_connect->setDefault(true);
    connect(m_connect, &QPushButton::clicked, this, &S3ConnectForm::connectS3FromForm);
    form->addWidget(m_connect);
    connect(m_state, &S3ConnectFormState::busyChanged, this, &S3ConnectForm::applyBusy);

    form->addSpacing(12);
    form->addWidget(footerLine(
        QStringLiteral("Need help setting up?"), QStringLiteral("Docs"),
        [this] { m_state->host().open(documentationUrl(QStringLiteral("/setup/bucket/"))); }, column));
    form->addWidget(footerLine(
        QStringLiteral("Already have an account?"), QStringLiteral("Sign in"),
        [this] { m_state->host().push(QStringLiteral("/login")); }, column));
    form->addWidget(footerLine(
        QStringLiteral("External provider?"), QStringLiteral("Connect"),
        [this] { ProviderChooserDialog::open(this, m_state->host()); }, column));
    form->addStretch();

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *centre = new QWidget;
    auto *centreLayout = new QHBoxLayout(centre);
    // The column is at most 460 wide, so in a wider window the stretches on both sides share the
    // rest and keep it centred.
    centreLayout->addStretch();
    centreLayout->addWidget(column, 1);
    centreLayout->addStretch();
    scroll->setWidget(centre);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    // Set last, because setTabOrder() needs both widgets in the same window, and they share one
    // only after the layouts are in place.
    setTabOrder(m_keyId->edit(), m_secret->edit());
    setTabOrder(m_secret->edit(), m_endpoint->edit());
    setTabOrder(m_endpoint->edit(), m_bucket->edit());
    setTabOrder(m_bucket->edit(), m_terms);
    setTabOrder(m_terms, m_connect);
}

S3ConnectForm::~S3ConnectForm() = default;

std::optional<QString> S3ConnectForm::termsMessage() const
{
    // isHidden() tells whether the label itself was hidden. isVisible() would also be false while
    // the form as a whole isn't on screen.
    if (m_termsMessage->isHidden())
        return std::nullopt;
    return m_termsMessage->text();
}

// Stores all four fields, touched or not, so a field left empty is stored as an empty text.
void S3ConnectForm::saveFields()
{
    m_state->setValue(QStringLiteral("keyId"), m_keyId->text());
    m_state->setValue(QStringLiteral("applicationKey"), m_secret->text());
    m_state->setValue(QStringLiteral("endpoint"), m_endpoint->text());
    m_state->setValue(QStringLiteral("bucketName"), m_bucket->text());
}

bool S3ConnectForm::validate()
{
    saveFields();
    FormTextField *firstFailing = nullptr;
    for (FormTextField *field : { m_keyId, m_secret, m_endpoint, m_bucket }) {
        // validate() must stand first in the condition: after a failure the short circuit would
        // otherwise skip the remaining fields and their messages. With the secret and the endpoint
        // both failing, both show a message and the secret gets the focus.
        if (!field->validate() && !firstFailing)
            firstFailing = field;
    }
    const bool accepted = m_terms->isChecked();
    m_termsMessage->setText(QStringLiteral("This must be checked"));
    m_termsMessage->setVisible(!accepted);
    // The terms checkbox gets the focus only when all the fields pass, though its message shows in
    // either case.
    if (firstFailing)
        firstFailing->edit()->setFocus();
    else if (!accepted)
        m_terms->setFocus();
    return !firstFailing && accepted;
}

QFuture<void> S3ConnectForm::connectS3FromForm()
{
    // Covers callers other than the button, which is greyed while busy.
    if (m_state->isBusy())
        return QtFuture::makeReadyFuture();
    ConnectFormBinding binding;
    binding.context = this;
    binding.clearFieldErrors = [this] { m_state->clearFieldErrors(); };
    binding.validate = [this] { return validate(); };
    binding.saveAndBuildProfile = [this] {
        saveFields();
        return profileFromConnectForm(m_state->values());
    };
    // The errors are stored first; validating again then makes the fields show them and puts the
    // focus on the first one.
    binding.addFieldErrors = [this](const QMap<QString, QString> &errors) {
        m_state->addFieldErrors(errors);
        validate();
    };
    const ConnectionScreenHost &host = m_state->host();
    ProfileController &controller = host.controller();
    QPointer<S3ConnectForm> self(this);
    // The root listing opens once the new profile is current.
    auto opened = std::make_shared<QMetaObject::Connection>();
    *opened = connect(&controller, &ProfileController::profileSwitched, this, [host, opened] {
        QObject::disconnect(*opened);
        host.openRootListing();
    });
    // Busy until the check and the switch are over: "Connect" greys and a second submit of the
    // endpoint field is ignored, so one connection is made once.
    m_state->setBusy(true);
    QPointer<S3ConnectFormState> state(m_state);
    // The qualified name is needed: inside the class the plain name finds this member function and
    // hides the free one.
    return halvane::connectS3FromForm(binding, host.checkUi(), controller)
        .then(this, [opened, state](QFuture<void> done) {
            // Needed when no switch took place, for example after a failed validation. The slot
            // would otherwise stay connected and open the root listing at some later, unrelated
            // switch.
            QObject::disconnect(*opened);
            if (state)
                state->setBusy(false);
            // Rethrows a failure into the returned future. It stands last because an exception
            // here would skip the disconnect and leave the form busy.
            done.waitForFinished();
        });
}

QFuture<void> S3ConnectForm::listBucketsForConnectForm()
{
    // The listing takes no arguments and works with the state's values, so the fields are stored
    // first.
    saveFields();
    QPointer<S3ConnectForm> self(this);
    return m_state->listBucketNames().then(this, [self](const QStringList &names) {
        // With no names there is nothing to choose from, and no dialog opens.
        if (!self || names.isEmpty())
            return;
        auto *dialog = new BucketChooserDialog(names, *self->m_state, self);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QDialog::accepted, self, [self, dialog] {
            // "Import all" closes the dialog without a choice, and the bucket field then keeps its
            // text. A chosen name goes through setText(), whose textChanged stores it in the state
            // as well.
            if (self && dialog->chosenBucket())
                self->m_bucket->setText(*dialog->chosenBucket());
        });
        dialog->open();
        Q_EMIT self->dialogOpened(dialog);
    });
}

void S3ConnectForm::showCreateBucketForConnectForm()
{
    // The credentials are checked in the state, so it needs the current texts first. If the check
    // fails, the dialog doesn't open.
    saveFields();
    if (!m_state->checkConnectCredentials())
        return;
    auto *dialog = new CreateBucketDialog(*m_state, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    Q_EMIT dialogOpened(dialog);
}

// The region has no field on the form and lives only in the state, so there is nothing to save
// before opening.
void S3ConnectForm::showCustomRegionDialog()
{
    auto *dialog = new CustomRegionDialog(*m_state, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    Q_EMIT dialogOpened(dialog);
}

void S3ConnectForm::applyBusy(bool busy)
{
    // Only the button is greyed. Enter in the endpoint field is held back by its own isBusy()
    // test.
    m_connect->setEnabled(!busy);
}

} // namespace halvane
