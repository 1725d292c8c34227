// The S3 connect form offscreen: what it makes of typed values, its checks and where the
// connection check's texts land.
#include "core/settings/in_memory_secure_backend.h"
#include "profiles/profile_controller.h"
#include "profiles/ui/form_text_field.h"
#include "profiles/ui/s3/create_bucket_dialog.h"
#include "profiles/ui/s3/s3_connect_form.h"
#include "profiles/ui/s3/s3_connect_form_state.h"
#include "recording_host.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Texts are compared exactly: this one has no full stop, unlike the similar message of the rclone
// back-end forms. The bucket creation dialog uses it as well.
const QString kEmpty = QStringLiteral("This field cannot be empty");
const QString kEndpointHint = QStringLiteral(
    "Invalid endpoint. Format: 's3.eu-central-1.amazonaws.com' or 'https://192.168.1.10:9000'");

// GoogleTest builds a new fixture for each test, so recorder, state and controller start fresh;
// within one test they are shared by the cases of a loop, which clear what they compare exactly.
class S3ConnectFormTest : public ::testing::Test
{
protected:
    // The secure backend is set globally, outside the fixture, so it is replaced before each test
    // body to keep stored profiles from carrying over.
    void SetUp() override { setSecureBackend(std::make_shared<InMemorySecureBackend>()); }

    // Terms default to accepted so that tests about other things are not stopped by the checkbox.
    void fill(S3ConnectForm &form, const QString &key, const QString &secret, const QString &endpoint,
        const QString &bucket, bool terms = true)
    {
        form.keyIdField()->setText(key);
        form.secretField()->setText(secret);
        form.endpointField()->setText(endpoint);
        form.bucketField()->setText(bucket);
        form.termsCheckbox()->setChecked(terms);
    }

    RecordingHost recorded;
    // The state is declared before the controller because the controller is built from it; members
    // are initialised in this order and destroyed in reverse.
    ProfileState state;
    ProfileController controller { state };
};

} // namespace

// White space goes everywhere, inside the text too, tabs included: " AK ID\t1 " becomes "AKID1".
// Endpoint, bucket and region are also lower-cased, but key id and secret keep their case, as in
// "Sec Ret" to "SecRet".
TEST(ProfileFromConnectForm, NormalisesWhatWasTyped)
{
    struct Case
    {
        const char *name;
        FormValues values;
        QString keyId, secret, endpoint, bucket;
        std::optional<QString> region;
    };
    const Case cases[] = {
        { "spaces inside and around the key id",
            { { "keyId", " AK ID\t1 " }, { "applicationKey", "se cret" }, { "endpoint", "s3.example.com" } },
            "AKID1", "secret", "s3.example.com", "", std::nullopt },
        { "mixed case endpoint with a trailing space",
            { { "keyId", "k" }, { "applicationKey", "s" }, { "endpoint", "HTTPS://S3.Example.COM " },
                { "bucketName", " My Bucket " } },
            "k", "s", "https://s3.example.com", "mybucket", std::nullopt },
        { "empty region stays unset",
            { { "keyId", "k" }, { "applicationKey", "s" }, { "endpoint", "e" }, { "region", "" } }, "k", "s",
            "e", "", std::nullopt },
        { "region lower-cased",
            { { "keyId", "k" }, { "applicationKey", "Sec Ret" }, { "endpoint", "e" },
                { "region", " EU-West-1 " } },
            "k", "SecRet", "e", "", QStringLiteral("eu-west-1") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const StorageProfile p = profileFromConnectForm(c.values);
        EXPECT_EQ(p.keyId, c.keyId);
        EXPECT_EQ(p.applicationKey, c.secret);
        EXPECT_EQ(p.endpoint, c.endpoint);
        EXPECT_EQ(p.bucketName, c.bucket);
        // Both sides are optionals, so an unset region and an empty string count as different; a
        // region typed as "" must end up unset.
        EXPECT_EQ(p.region, c.region);
        // Soft delete has to be an explicit false, since an unset optional would not equal it.
        EXPECT_EQ(p.softDeleteEnabled, false);
        // The endpoint is still plain text at this stage; splitting it into host and port is a
        // separate step.
        EXPECT_FALSE(p.host.has_value());
    }
}

TEST_F(S3ConnectFormTest, EachFieldShowsItsOwnCheck)
{
    struct Case
    {
        const char *name;
        QString key, secret, endpoint, bucket;
        bool terms;
        QStringList messages; // key id, secret, endpoint, bucket, terms ("" when it passes)
    };
    // The check looks at the raw text, before normalisation strips white space, so a single space
    // passes in the last case.
    const Case cases[] = {
        { "all empty", "", "", "", "", false, { kEmpty, kEmpty, kEmpty, kEmpty, "This must be checked" } },
        { "only terms missing", "k", "s", "e", "b", false, { "", "", "", "", "This must be checked" } },
        { "bucket missing", "k", "s", "e", "", true, { "", "", "", kEmpty, "" } },
        { "white space counts as typed", " ", " ", " ", " ", true, { "", "", "", "", "" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        S3ConnectForm form(std::nullopt, recorded.host(&controller));
        fill(form, c.key, c.secret, c.endpoint, c.bucket, c.terms);
        // The expected verdict is derived from the row: the form passes when its five messages are
        // all empty, so one unticked checkbox is enough to refuse it.
        const bool passes
            = std::all_of(c.messages.begin(), c.messages.end(), [](const QString &m) { return m.isEmpty(); });
        EXPECT_EQ(form.validate(), passes);
        // The order must match the first four messages of a case. The fifth belongs to the
        // checkbox, which is no text field and is read through termsMessage().
        const QList<FormTextField *> fields { form.keyIdField(), form.secretField(), form.endpointField(),
            form.bucketField() };
        for (int i = 0; i < fields.size(); ++i)
            EXPECT_EQ(fields[i]->message().value_or(QString()), c.messages[i])
                << fields[i]->label().toStdString();
        EXPECT_EQ(form.termsMessage().value_or(QString()), c.messages[4]);
    }
}

TEST_F(S3ConnectFormTest, ListingBucketsNamesTheFirstMissingCredentialAndSendsNothing)
{
    struct Case
    {
        QString key, secret, endpoint, toast;
    };
    // Each case leaves one credential blank and fills the other two, so the toast must name that
    // very field.
    const Case cases[] = {
        { "", "s", "e", "Access key ID is required" },
        { "k", "", "e", "Secret access key is required" },
        { "k", "s", "", "S3 endpoint is required" },
    };
    for (const Case &c : cases) {
        // The recorder outlives the loop pass, and the toast list is compared as a whole, so
        // leftovers of the previous case would fail it.
        recorded.toasts.clear();
        recorded.overlays.clear();
        S3ConnectForm form(std::nullopt, recorded.host(&controller));
        fill(form, c.key, c.secret, c.endpoint, QStringLiteral("b"));
        awaitFuture(form.listBucketsForConnectForm());
        EXPECT_EQ(recorded.toasts, QStringList { c.toast });
        // No overlay means no request was started.
        EXPECT_TRUE(recorded.overlays.isEmpty());
    }
}

TEST_F(S3ConnectFormTest, CheckFailuresLandUnderTheEndpointOrTheBucketField)
{
    struct Case
    {
        const char *endpoint;
        bool underEndpoint;
    };
    // A scheme other than HTTP and a port above 65535 are faults of the endpoint text itself, so
    // the hint goes under that field. The third address is well formed and fails later, while
    // connecting, which is reported under the bucket.
    const Case cases[] = {
        { "ftp://127.0.0.1:9000", true },
        { "http://127.0.0.1:99999", true },
        { "http://127.0.0.1:1", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.endpoint);
        // Toasts are cleared, but the overlay list and the hidden counter are left to grow
        // together, so their comparison at the end of each pass still balances.
        recorded.toasts.clear();
        S3ConnectForm form(std::nullopt, recorded.host(&controller));
        fill(form, QStringLiteral("key"), QStringLiteral("Very-Secret-Value"), QString::fromUtf8(c.endpoint),
            QStringLiteral("bucket"));
        // Busy while it runs: "Connect" greys and a second submit does nothing.
        QSignalSpy busy(&form.state(), &S3ConnectFormState::busyChanged);
        QFuture<void> run = form.connectS3FromForm();
        // The signal must have fired before connectS3FromForm() returned, as no event loop has run
        // in between.
        ASSERT_GE(busy.count(), 1);
        EXPECT_TRUE(busy.first().value(0).toBool());
        // A check that fails at once may be over already on a busy machine.
        if (!run.isFinished()) {
            EXPECT_FALSE(form.connectButton()->isEnabled());
            const int overlaysBefore = recorded.overlays.size();
            // The second submit returns a future that is already finished and adds no overlay,
            // which shows that it did not start another check.
            EXPECT_TRUE(form.connectS3FromForm().isFinished());
            EXPECT_EQ(recorded.overlays.size(), overlaysBefore);
        }
        awaitFuture(run);
        EXPECT_TRUE(form.connectButton()->isEnabled());
        // Exactly two changes, to busy and back. A second submit that got through would have
        // raised the count.
        EXPECT_EQ(busy.count(), 2);
        const std::optional<QString> endpointMessage = form.endpointField()->message();
        const std::optional<QString> bucketMessage = form.bucketField()->message();
        if (c.underEndpoint) {
            // The endpoint cases expect the fixed hint word for word, whereas a connection failure
            // below just has to say something.
            EXPECT_EQ(endpointMessage, kEndpointHint);
            EXPECT_FALSE(bucketMessage.has_value());
        } else {
            EXPECT_FALSE(endpointMessage.has_value());
            ASSERT_TRUE(bucketMessage.has_value());
            EXPECT_FALSE(bucketMessage->isEmpty());
        }
        // The overlay went, nothing was selected and the secret was echoed nowhere.
        EXPECT_EQ(recorded.overlays.size(), recorded.hiddenOverlays);
        EXPECT_FALSE(state.current().has_value());
        // Toasts and both field messages are searched together. The secret is a distinctive text,
        // so a match cannot be a chance overlap with ordinary wording.
        for (const QString &text : recorded.toasts
                + QStringList { endpointMessage.value_or(QString()), bucketMessage.value_or(QString()) })
            EXPECT_FALSE(text.contains(QStringLiteral("Very-Secret-Value"))) << text.toStdString();
    }
}

TEST_F(S3ConnectFormTest, TheSecretIsMaskedUntilShown)
{
    S3ConnectForm form(std::nullopt, recorded.host(&controller));
    QLineEdit *secret = form.secretField()->edit();
    EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
    ASSERT_NE(form.secretField()->secretToggle(), nullptr);
    form.secretField()->secretToggle()->trigger();
    // The toggle changes the form state as well as the line edit, so both are checked, and a
    // second trigger must mask the text again.
    EXPECT_TRUE(form.state().showSecret());
    EXPECT_EQ(secret->echoMode(), QLineEdit::Normal);
    form.secretField()->secretToggle()->trigger();
    EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
}

TEST_F(S3ConnectFormTest, AReusedProfilePrefillsKeysButNotTheBucket)
{
    // The arguments are bucket, key id, secret and endpoint. The bucket is given a value so that
    // the empty field below proves it was left out on purpose.
    StorageProfile reused(QStringLiteral("old-bucket"), QStringLiteral("AKID"), QStringLiteral("secret"),
        QStringLiteral("https://s3.example.com"));
    reused.region = QStringLiteral("eu-west-1");
    S3ConnectForm form(reused, recorded.host(&controller));
    EXPECT_EQ(form.keyIdField()->text(), QStringLiteral("AKID"));
    EXPECT_EQ(form.secretField()->text(), QStringLiteral("secret"));
    EXPECT_EQ(form.endpointField()->text(), QStringLiteral("https://s3.example.com"));
    EXPECT_TRUE(form.bucketField()->text().isEmpty());
}

TEST_F(S3ConnectFormTest, ANewBucketNeedsThreeCharacters)
{
    S3ConnectForm form(std::nullopt, recorded.host(&controller));
    fill(form, QStringLiteral("k"), QStringLiteral("s"), QStringLiteral("http://127.0.0.1:1"), QString());
    // The dialog is handed out through the signal, so the spy must be in place before the call;
    // the assertion then guards the read of its first entry.
    QSignalSpy opened(&form, &S3ConnectForm::dialogOpened);
    form.showCreateBucketForConnectForm();
    ASSERT_EQ(opened.size(), 1);
    // This signal carries a QWidget pointer, so the variant is read as that type before the cast
    // to the concrete dialog.
    auto *dialog = qobject_cast<CreateBucketDialog *>(opened.at(0).at(0).value<QWidget *>());
    ASSERT_NE(dialog, nullptr);
    // The cases walk up to the limit: nothing typed gives the empty text rather than the length
    // one, two characters are one too few, and three pass.
    const struct
    {
        const char *text;
        QString message;
    } cases[]
        = { { "", kEmpty }, { "ab", QStringLiteral("Minimum 3 characters required") }, { "abc", QString() } };
    for (const auto &c : cases) {
        dialog->nameField()->setText(QString::fromUtf8(c.text));
        // The same field is reused, so "abc" also proves that a successful check removes the
        // message "ab" left behind.
        EXPECT_EQ(dialog->nameField()->validate(), c.message.isEmpty());
        EXPECT_EQ(dialog->nameField()->message().value_or(QString()), c.message);
    }
    dialog->close();
}
