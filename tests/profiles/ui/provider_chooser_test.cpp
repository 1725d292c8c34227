// The provider chooser, the rclone back-end forms and the pasted-configuration dialog offscreen.
#include "profiles/rclone_backends/rclone_backend_catalog.h"
#include "profiles/rclone_backends/rclone_backend_option_table.h"
#include "profiles/ui/form_text_field.h"
#include "profiles/ui/rclone/provider_chooser_dialog.h"
#include "profiles/ui/rclone/provider_list_model.h"
#include "profiles/ui/rclone/rclone_backend_form_dialog.h"
#include "profiles/ui/rclone/rclone_config_import_dialog.h"
#include "recording_host.h"

#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;

namespace {

using Kind = ProviderListModel::RowKind;

// The back-end rows under each header, in order.
QMap<QString, QStringList> backendsByHeader(const ProviderListModel &model)
{
    // Rows are grouped under the most recent header, so this relies on a header coming before its
    // back ends. A header is entered in the map when its first back end turns up: one without back
    // ends leaves no trace here, and the row count has to catch it.
    QMap<QString, QStringList> groups;
    QString header;
    for (int i = 0; i < model.rowCount(); ++i) {
        const ProviderListModel::Row &row = model.row(i);
        if (row.kind == Kind::Header)
            header = row.title;
        else if (row.kind == Kind::Backend)
            groups[header] << row.type;
    }
    return groups;
}

} // namespace

// The lists are compared in model order, so moving a back end within its group fails just as
// dropping one does.
TEST(ProviderChooser, ListsTheHostedAccountS3AndTwentyOneBackEnds)
{
    ProviderListModel model;
    EXPECT_EQ(model.row(0).kind, Kind::Hosted);
    EXPECT_EQ(model.row(0).title, QStringLiteral("Halvane"));
    EXPECT_EQ(model.row(1).kind, Kind::S3Compatible);
    EXPECT_EQ(model.row(1).title, QStringLiteral("S3 compatible"));
    const QMap<QString, QStringList> groups = backendsByHeader(model);
    EXPECT_EQ(groups.value("Cloud storage"),
        QStringList(
            { "drive", "protondrive", "dropbox", "onedrive", "pcloud", "koofr", "mega", "filen", "drime" }));
    EXPECT_EQ(groups.value("Other providers"),
        QStringList({ "box", "sharefile", "googlecloudstorage", "googlephotos", "hidrive", "premiumizeme",
            "putio", "yandex" }));
    EXPECT_EQ(groups.value("Protocols"), QStringList({ "webdav", "sftp", "ftp", "smb" }));
    // The sum runs over the groups found in the model, not the three named above: 9 + 8 + 4 = 21.
    // A back end under an unexpected fourth header would push it past 21.
    int backends = 0;
    for (const QStringList &types : groups)
        backends += types.size();
    EXPECT_EQ(backends, 21);
    // Header rows cannot be chosen.
    EXPECT_FALSE(model.flags(model.index(2)) & Qt::ItemIsSelectable);
    // Rows 0 and 1 are the fixed entries and row 2 is the first header, so row 3 is the first
    // cloud back end, "drive", shown under its display title.
    EXPECT_EQ(model.index(3).data().toString(), QStringLiteral("Google Drive"));
    // A protocol has no logo, and the catalog says so with an empty optional rather than an empty
    // file name.
    for (const char *type : { "webdav", "sftp", "ftp", "smb" })
        EXPECT_FALSE(RcloneBackendCatalog::backendLogoFile(QString::fromLatin1(type)).has_value()) << type;
    EXPECT_EQ(RcloneBackendCatalog::backendLogoFile("s3"), QStringLiteral("s3_48.png"));
}

TEST(ProviderChooser, BackEndsRcloneLacksAreNotOffered)
{
    ProviderListModel model;
    // No cloud storage back end at all: its header goes too.
    model.keepAvailableBackends({ "box", "webdav", "sftp" });
    const QMap<QString, QStringList> groups = backendsByHeader(model);
    // QMap returns its keys sorted, so this list is alphabetical whatever the model order; row 2
    // is checked separately below.
    EXPECT_EQ(groups.keys(), QStringList({ "Other providers", "Protocols" }));
    EXPECT_EQ(groups.value("Other providers"), QStringList { "box" });
    EXPECT_EQ(groups.value("Protocols"), QStringList({ "webdav", "sftp" }));
    EXPECT_EQ(model.row(0).kind, Kind::Hosted);
    EXPECT_EQ(model.row(1).kind, Kind::S3Compatible);
    // The fixed rows survive the filter, and with the "Cloud storage" header gone the next header
    // moves up to row 2.
    EXPECT_EQ(model.row(2).title, QStringLiteral("Other providers"));
    // Two fixed rows, two headers and three back ends make 7. A header left without back ends
    // would show up here, since the grouping helper cannot see it.
    EXPECT_EQ(model.rowCount(), 2 + 2 + 3);
}

// Activating a row has two possible outcomes: a route pushed through the host, which the recorder
// keeps, or a form announced by dialogOpened, which the spy keeps. Either way the chooser itself
// ends as accepted.
TEST(ProviderChooser, EachRowHandsOverToItsScreen)
{
    RecordingHost recorded;
    struct Case
    {
        int row;
        QString route; // or the dialog's title
    };
    ProviderListModel rows;
    // The row is found by type so that reordering the catalog does not break the test; -1 remains
    // if no row has that type.
    int koofr = -1;
    for (int i = 0; i < rows.rowCount(); ++i) {
        if (rows.row(i).type == u"koofr")
            koofr = i;
    }
    const Case cases[] = { { 0, "push /login" }, { 1, "push /logins3" }, { koofr, "Koofr" } };
    for (const Case &c : cases) {
        // One recorder serves the three cases, so its routes are emptied first; otherwise the
        // exact comparison below would also see the push of the case before.
        recorded.routes.clear();
        ConnectionScreenHost host = recorded.host();
        host.loadOnOpen = false;
        ProviderChooserDialog chooser(host);
        // The spy has to exist before the row is activated, because a signal emitted during
        // activateRow() would otherwise be missed.
        QSignalSpy opened(&chooser, &ProviderChooserDialog::dialogOpened);
        chooser.activateRow(c.row);
        EXPECT_EQ(chooser.result(), QDialog::Accepted);
        // The prefix tells the two meanings of the column apart: "push /login" is a recorded
        // route, while "Koofr" is the title of the form that should open.
        if (c.route.startsWith(u"push")) {
            EXPECT_EQ(recorded.routeNames(), QStringList { c.route });
        } else {
            ASSERT_EQ(opened.size(), 1);
            // The signal argument arrives as a QVariant holding a QDialog pointer. The cast then
            // proves the concrete class, giving null for another kind of dialog.
            auto *form = qobject_cast<RcloneBackendFormDialog *>(opened.at(0).at(0).value<QDialog *>());
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->windowTitle(), c.route);
            // The test disposes of the form itself, while the chooser and the recorder behind the
            // host are still alive.
            delete form;
        }
    }
}

// Enter on the selected row opens that provider, not the dialog's "Custom provider".
TEST(ProviderChooser, EnterOpensTheSelectedProvider)
{
    RecordingHost recorded;
    ConnectionScreenHost host = recorded.host();
    host.loadOnOpen = false;
    ProviderChooserDialog chooser(host);
    QSignalSpy opened(&chooser, &ProviderChooserDialog::dialogOpened);
    chooser.show();
    chooser.activateWindow();
    // activateWindow() merely asks the window system. Keyboard focus depends on the window really
    // being active, so the test stops here if that does not happen.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&chooser));
    chooser.list()->setFocus();
    // Row 1 is the S3 entry, which leads to a route and not a form; a default button taking the
    // key would therefore be visible in both checks below.
    chooser.list()->setCurrentIndex(chooser.list()->model()->index(1, 0));
    QTest::keyClick(chooser.list(), Qt::Key_Return);
    EXPECT_EQ(recorded.routeNames(), QStringList { QStringLiteral("push /logins3") });
    EXPECT_EQ(opened.size(), 0) << "no custom provider form";
}

TEST(RcloneBackendForm, ValidatorsOfTheFormTable)
{
    struct Case
    {
        const char *type;
        const char *parameter;
        const char *value;
        // An empty message stands for a value that passes.
        QString message;
    };
    const QString port = QStringLiteral("Value must be a valid port number between 0 and 65535.");
    const Case cases[] = {
        { "ftp", "port", "", port },
        { "ftp", "port", "70000", port },
        { "ftp", "port", "2121", {} },
        { "protondrive", "username", "someone",
            QStringLiteral("This field requires a valid email address.") },
        { "protondrive", "username", "", QStringLiteral("This field cannot be empty.") },
        { "protondrive", "username", "a@b.example", {} },
        { "protondrive", "2fa", "", {} },
        { "protondrive", "2fa", "12a4", QStringLiteral("This field requires a valid integer.") },
        { "webdav", "pass", "", {} },
    };
    RecordingHost recorded;
    for (const Case &c : cases) {
        // The first operand is made a std::string so that the pluses join text; adding to a bare
        // char pointer would not compile.
        SCOPED_TRACE(std::string(c.type) + " " + c.parameter + "=" + c.value);
        RcloneBackendFormDialog dialog(QString::fromLatin1(c.type), recorded.host());
        FormTextField *field = dialog.field(QString::fromLatin1(c.parameter));
        ASSERT_NE(field, nullptr);
        field->setText(QString::fromUtf8(c.value));
        // The return value speaks for the whole form, and the other fields are left as they
        // opened, so the test reads the message of the one field it filled.
        dialog.validateBackendForm();
        EXPECT_EQ(field->message().value_or(QString()), c.message);
    }
}

TEST(RcloneBackendForm, PasswordsAreMaskedWithAToggle)
{
    RecordingHost recorded;
    RcloneBackendFormDialog dialog(QStringLiteral("mega"), recorded.host());
    FormTextField *pass = dialog.field(QStringLiteral("pass"));
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(pass->edit()->echoMode(), QLineEdit::Password);
    // Triggering the toggle once turns the masked field into a plain one; the user field below is
    // plain from the start.
    pass->secretToggle()->trigger();
    EXPECT_EQ(pass->edit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(dialog.field(QStringLiteral("user"))->edit()->echoMode(), QLineEdit::Normal);
}

// What is sent can differ from what was typed: koofr gains its provider, webdav gains vendor
// "other" and omits a password left empty, and sftp sends port 22 though nobody typed it. Whole
// maps are compared, so a surplus parameter fails too.
TEST(RcloneBackendForm, ParametersSentForEachType)
{
    struct Case
    {
        const char *type;
        QMap<QString, QString> typed;
        QMap<QString, QString> sent;
    };
    const Case cases[] = {
        { "koofr", { { "user", "u" }, { "password", "p" } },
            { { "user", "u" }, { "password", "p" }, { "provider", "koofr" } } },
        { "webdav", { { "url", "https://dav" }, { "user", "u" } },
            { { "url", "https://dav" }, { "user", "u" }, { "vendor", "other" } } },
        { "webdav", { { "url", "https://dav" }, { "user", "u" }, { "pass", "p" } },
            { { "url", "https://dav" }, { "user", "u" }, { "pass", "p" }, { "vendor", "other" } } },
        { "sftp", { { "host", "h" } }, { { "host", "h" }, { "port", "22" } } },
    };
    RecordingHost recorded;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        RcloneBackendFormDialog dialog(QString::fromLatin1(c.type), recorded.host());
        // Fields missing from the typed map keep the content the dialog opened with.
        for (auto it = c.typed.begin(); it != c.typed.end(); ++it)
            dialog.field(it.key())->setText(it.value());
        ASSERT_TRUE(dialog.validateBackendForm());
        EXPECT_EQ(backendFormParameters(dialog.type(), dialog.formValues()), c.sent);
    }
}

TEST(RcloneBackendForm, NewRemoteNamesAreTheTypeAndFourCharacters)
{
    const QRegularExpression pattern(QStringLiteral("^[a-z0-9]{4}$"));
    // The suffix is random, so one draw could hide a rare bad character. The anchored pattern also
    // fixes the length at four.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(pattern.match(randomRemoteSuffix()).hasMatch());
}

TEST(RcloneConfigImport, AnEmptyPasteIsRefusedInTheDialog)
{
    RecordingHost recorded;
    RcloneConfigImportDialog dialog(recorded.host());
    // Nothing was put in the dialog. The future must still finish, with the refusal in the
    // dialog's own error text, no toast, and the dialog not accepted.
    awaitFuture(dialog.addPastedRcloneConfig());
    EXPECT_EQ(dialog.errorText(), QStringLiteral("Config can't be empty"));
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(recorded.toasts.isEmpty());
}
