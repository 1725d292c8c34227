/*
 * Describes the connect forms of rclone back ends and turns a filled-in form into the parameters
 * of a new remote. One lazily built table maps a back-end type to its fields, and a field carries
 * the validators that its validate() runs in order, stopping at the first message.
 * backendFormParameters() does not validate, so a caller that wants checked values has to call
 * validate() on the fields first. Apart from the shared table and the static patterns, the
 * functions keep no state of their own.
 */
#include "profiles/rclone_backends/rclone_backend_option_table.h"

#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace halvane {

std::optional<QString> requiredValidator(const QString &value)
{
    if (value.isEmpty())
        return QStringLiteral("This field cannot be empty.");
    return std::nullopt;
}

std::optional<QString> emailValidator(const QString &value)
{
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    if (!pattern.match(value).hasMatch())
        return QStringLiteral("This field requires a valid email address.");
    return std::nullopt;
}

namespace {

bool isInteger(const QString &value)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    return pattern.match(value).hasMatch();
}

} // namespace

// The text must pass both the digit pattern and the conversion. toLongLong() alone would accept
// surrounding spaces, and the pattern alone would accept a digit run too long for 64 bits. Empty
// text fails the pattern, so a port field needs no separate required check; "0" and "65535" pass,
// "65536" and "-1" do not.
std::optional<QString> portValidator(const QString &value)
{
    bool ok = false;
    const qlonglong port = value.toLongLong(&ok);
    if (!isInteger(value) || !ok || port < 0 || port > 65535)
        return QStringLiteral("Value must be a valid port number between 0 and 65535.");
    return std::nullopt;
}

// Only the form of the text is checked, not its size, so a code with leading zeros such as
// "012345" passes.
std::optional<QString> optionalIntegerValidator(const QString &value)
{
    if (!value.isEmpty() && !isInteger(value))
        return QStringLiteral("This field requires a valid integer.");
    return std::nullopt;
}

FieldValidator composeValidators(QList<FieldValidator> validators)
{
    // The closure owns the list, so the returned validator stays usable after the caller's list is
    // gone.
    return [validators = std::move(validators)](const QString &value) -> std::optional<QString> {
        for (const FieldValidator &validator : validators) {
            if (std::optional<QString> message = validator(value))
                return message;
        }
        return std::nullopt;
    };
}

std::optional<QString> RcloneBackendField::validate(const QString &value) const
{
    return composeValidators(validators)(value);
}

namespace {

// The validators come before the initial text here because more fields need them, but the struct
// declares initialValue first, so the two swap places in the initializer.
RcloneBackendField field(const char *parameter, const char *label, bool obscured,
    QList<FieldValidator> validators = {}, std::optional<QString> initial = std::nullopt)
{
    return RcloneBackendField { QString::fromLatin1(parameter), QString::fromLatin1(label), obscured,
        std::move(initial), std::move(validators) };
}

const QHash<QString, QList<RcloneBackendField>> &table()
{
    const FieldValidator required = requiredValidator;
    const FieldValidator email = emailValidator;
    const FieldValidator port = portValidator;
    const FieldValidator optionalInteger = optionalIntegerValidator;
    // Built on the first call and shared from then on. The parameter names become option names of
    // the remote, so they have to match what rclone expects for the type. A field without
    // validators accepts empty text.
    static const QHash<QString, QList<RcloneBackendField>> forms {
        { QStringLiteral("protondrive"),
            { field("username", "Username", false, { required, email }),
                field("password", "Password", true, { required }),
                field("2fa", "2FA (Optional)", false, { optionalInteger }) } },
        { QStringLiteral("drime"), { field("access_token", "API Access token", true, { required }) } },
        { QStringLiteral("filen"),
            { field("email", "E-mail", false, { required, email }),
                field("password", "Password", true, { required }),
                field("api_key", "API key", true, { required }) } },
        { QStringLiteral("koofr"),
            { field("user", "Username", false, { required }),
                field("password", "Password", true, { required }) } },
        { QStringLiteral("mega"),
            { field("user", "Username", false, { required }), field("pass", "Password", true, { required }),
                field("2fa", "2FA (Optional)", false, { optionalInteger }) } },
        { QStringLiteral("webdav"),
            { field("url", "Endpoint URL", false, { required }),
                field("user", "Username", false, { required }), field("pass", "Password", true) } },
        { QStringLiteral("ftp"),
            { field("host", "Hostname", false, { required }), field("user", "User", false),
                field("pass", "Password", true),
                field("port", "Port", false, { port }, QStringLiteral("21")) } },
        { QStringLiteral("sftp"),
            { field("host", "Hostname", false, { required }), field("user", "User", false),
                field("pass", "Password (optional)", true), field("key_pem", "PEM key (optional)", false),
                field("port", "Port", false, { port }, QStringLiteral("22")) } },
        { QStringLiteral("smb"),
            { field("host", "Hostname", false, { required }), field("user", "User", false),
                field("pass", "Password", true) } },
    };
    return forms;
}

} // namespace

bool RcloneBackendOptionTable::contains(const QString &type)
{
    return table().contains(type);
}

QList<RcloneBackendField> RcloneBackendOptionTable::fields(const QString &type)
{
    return table().value(type);
}

QMap<QString, QString> backendFormParameters(
    const QString &type, const QMap<QString, std::optional<QString>> &values)
{
    QMap<QString, QString> parameters;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        // Tests whether a value is present, not whether it has text: an empty string is kept as an
        // empty parameter.
        if (it.value())
            parameters.insert(it.key(), *it.value());
    }
    // The extras go in after the form's values and so replace a value of the same name. For
    // "webdav", a "user" of "ann" and an absent "pass" give user=ann and vendor=other.
    if (type == u"koofr")
        parameters.insert(QStringLiteral("provider"), QStringLiteral("koofr"));
    if (type == u"webdav")
        parameters.insert(QStringLiteral("vendor"), QStringLiteral("other"));
    return parameters;
}

QString randomRemoteSuffix()
{
    static const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz1234567890");
    QString suffix;
    // Four draws from 36 characters give 36^4 = 1,679,616 suffixes, so a repeat is possible and
    // nothing here checks for names already taken.
    for (int i = 0; i < 4; ++i)
        suffix.append(alphabet.at(QRandomGenerator::global()->bounded(alphabet.size())));
    return suffix;
}

} // namespace halvane
