/*
 * Drives rclone's configuration dialogue for a back end that signs in through a website, in two
 * halves. startRcloneOAuth walks to the sign-in step, learns the provider's address from a
 * short-lived rclone process, and returns it with the dialogue state to resume from.
 * finishRcloneOAuth takes that state and the code from the browser and answers what is left.
 * Nothing is held between the halves, so the caller keeps the returned values and passes the same
 * type, remote name and update flag to both.
 */
#include "rclone/oauth/oauth_authorization.h"

#include "core/network/http_client.h"
#include "core/network/redaction.h"
#include "rclone/oauth/oauth_redirect_catcher.h"
#include "rclone/daemon/rclone_daemon.h"
#include "rclone/daemon/rclone_error.h"
#include "rclone/remotes/rclone_remote_config.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QMap>
#include <QJsonObject>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

namespace halvane {

namespace {

// Bounds both dialogue loops, so a back end that keeps asking ends in an error instead of a hang.
constexpr int kMaxDialogueSteps = 16;
constexpr auto kAuthorizeTimeout = std::chrono::seconds(15);

// An absent State is an error here because the sign-in has not been reached yet; finishRcloneOAuth
// reads State itself, since there its absence means the dialogue is over.
QString stateOf(const RcloneRpcResult &result, const QString &type)
{
    const QJsonValue state = result.reply.value(QStringLiteral("State"));
    if (!state.isString())
        throw RcloneError(QStringLiteral("rclone gave no configuration state for the back end %1").arg(type));
    return state.toString();
}

// The step's name is the text before the first comma: "*oauth-confirm,a,b" gives "*oauth-confirm",
// and a state without a comma is returned whole.
QString stepOf(const QString &state)
{
    return state.section(u',', 0, 0);
}

// The state tells rclone where to resume and result answers the question asked there; the
// parameters went in with the first call and are left empty.
RcloneRpcResult continueDialogue(RcloneBridge &bridge, const QString &type, const QString &remoteName,
    bool update, const QString &state, const QString &result)
{
    RcloneConfigOptions options;
    options.update = update;
    options.continueDialogue = true;
    options.state = state;
    options.result = result;
    return rcloneConfigCreate(bridge, remoteName, type, {}, options);
}

} // namespace

// Every entry must fit or the whole blob is refused, so settings are never passed on in part. An
// empty object is a valid blob and gives an empty map, not nullopt.
std::optional<QMap<QString, QString>> authorizeSettingsAsEnvironment(const QString &type, const QString &settings)
{
    const QByteArray bytes = settings.toLatin1();
    QByteArray json;
    for (const auto encoding : { QByteArray::Base64Encoding, QByteArray::Base64UrlEncoding }) {
        // Without the abort flag Qt would skip foreign characters and return altered bytes; with
        // it, the standard alphabet fails on '-' or '_' and the URL-safe one gets its turn.
        auto decoded = QByteArray::fromBase64Encoding(bytes, encoding | QByteArray::AbortOnBase64DecodingErrors);
        if (decoded) {
            json = *decoded;
            break;
        }
    }
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    static const QRegularExpression namePart(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (!namePart.match(type).hasMatch())
        return std::nullopt;
    QMap<QString, QString> out;
    const QJsonObject object = document.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!namePart.match(it.key()).hasMatch() || !it.value().isString())
            return std::nullopt;
        // Dashes become underscores after joining: type "my-type" with key "client-id" gives
        // RCLONE_MY_TYPE_CLIENT_ID.
        const QString name = QStringLiteral("RCLONE_") + type.toUpper() + QLatin1Char('_') + it.key().toUpper();
        out.insert(QString(name).replace(QLatin1Char('-'), QLatin1Char('_')), it.value().toString());
    }
    return out;
}

namespace {

// Runs "rclone authorize" until it names its local link, asks that link where it would send the
// browser, and stops it.
QString fetchAuthorizationUrl(const RcloneAuthorizeArguments &arguments)
{
    // Declared before the process, so it is removed only after the process object is gone. With
    // --config pointing into it and RCLONE_CONFIG dropped, the run does not use the user's own
    // configuration file.
    QTemporaryDir folder;
    if (!folder.isValid())
        throw RcloneError(QStringLiteral("Cannot make a temporary folder for the sign-in"));
    QStringList args { QStringLiteral("authorize"), arguments.type };
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("AWS_CA_BUNDLE"));
    env.remove(QStringLiteral("RCLONE_CONFIG"));
    if (arguments.settings) {
        // The settings may hold the user's own client secret: they go to rclone through its
        // environment, never on a command line that other users can read.
        const auto options = authorizeSettingsAsEnvironment(arguments.type, *arguments.settings);
        if (options) {
            for (auto it = options->cbegin(); it != options->cend(); ++it)
                env.insert(it.key(), it.value());
        } else {
            args.append(*arguments.settings);
        }
    }
    args << QStringLiteral("--auth-no-open-browser") << QStringLiteral("--config")
         << folder.filePath(QStringLiteral("rclone.conf"));

    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    const QString program = RcloneDaemon::instance().settings().program;
    process.start(program.isEmpty() ? QStringLiteral("rclone") : program, args);
    if (!process.waitForStarted(5000))
        throw RcloneError(QStringLiteral("Cannot run rclone for the sign-in: ") + process.errorString());

    // Asks first and kills after two seconds. The wait matters as much as the signal: the port
    // must be free again before OAuthRedirectCatcher binds it.
    const auto stop = [&process] {
        process.terminate();
        if (!process.waitForFinished(2000)) {
            process.kill();
            process.waitForFinished(2000);
        }
    };

    static const QRegularExpression linkPattern(
        QStringLiteral("http://(?:127\\.0\\.0\\.1|localhost):%1/auth\\?state=(\\S+)")
            .arg(OAuthRedirectCatcher::kPort));
    const QDeadlineTimer deadline(kAuthorizeTimeout);
    QString output;
    QString state;
    while (state.isEmpty()) {
        if (process.state() == QProcess::NotRunning || deadline.hasExpired())
            break;
        // Slices of at most 500 ms let the loop notice an exited process or a passed deadline;
        // with 200 ms left it waits no longer than 200.
        process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 500)));
        output += QString::fromUtf8(process.readAllStandardError());
        const QRegularExpressionMatch match = linkPattern.match(output);
        if (match.hasMatch())
            state = match.captured(1);
    }
    if (state.isEmpty()) {
        stop();
        output += QString::fromUtf8(process.readAllStandardError());
        const QStringList lines = output.trimmed().split(u'\n', Qt::SkipEmptyParts);
        throw RcloneError(QStringLiteral("rclone did not start the sign-in: ")
            + redactSecrets(lines.isEmpty() ? QStringLiteral("no answer") : lines.last().trimmed()));
    }

    QString location;
    try {
        // Takes the browser's place: rclone answers its local link with a redirect, and the
        // Location header of that answer is the provider's page.
        HttpClient client;
        HttpRequest request;
        request.url = QStringLiteral("http://127.0.0.1:%1/auth?state=%2")
                          .arg(OAuthRedirectCatcher::kPort)
                          .arg(state)
                          .toUtf8();
        request.timeout = std::chrono::seconds(5);
        const HttpResponse response = client.send(request);
        location = QString::fromUtf8(response.header("Location"));
    } catch (const HttpError &error) {
        stop();
        throw RcloneError(QStringLiteral("rclone did not give the sign-in address: ") + error.message());
    }
    stop();
    if (!location.startsWith(QLatin1String("https://")) && !location.startsWith(QLatin1String("http://")))
        throw RcloneError(QStringLiteral("rclone did not give the sign-in address"));
    return location;
}

} // namespace

// Only the step name changes and the rest is kept: "*oauth-islocal,x,y" becomes "*oauth-do,x,y". A
// state without that step comes back unchanged.
QString oauthDoState(const QString &state)
{
    QString out = state;
    const qsizetype at = out.indexOf(QLatin1String("*oauth-islocal"));
    if (at >= 0)
        out.replace(at, qsizetype(qstrlen("*oauth-islocal")), QStringLiteral("*oauth-do"));
    return out;
}

std::optional<RcloneAuthorizeArguments> parseAuthorizeArguments(const QString &help)
{
    static const QRegularExpression command(
        QStringLiteral("rclone authorize \"([^\"]+)\"(?: \"([^\"]+)\")?"));
    const QRegularExpressionMatch match = command.match(help);
    if (!match.hasMatch())
        return std::nullopt;
    RcloneAuthorizeArguments arguments { match.captured(1), std::nullopt };
    if (match.hasCaptured(2) && !match.captured(2).isEmpty())
        arguments.settings = match.captured(2);
    return arguments;
}

// Decoded fully, "?state=ab%2Dc" gives "ab-c"; an address without the parameter gives an empty
// text, which startRcloneOAuth refuses.
QString authorizationUrlState(const QString &url)
{
    return QUrlQuery(QUrl(url)).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
}

RcloneOAuthStart startRcloneOAuth(RcloneBridge &bridge, const QString &type, const QString &remoteName,
    bool update, const QJsonObject &parameters)
{
    RcloneConfigOptions options;
    options.update = update;
    QString state = stateOf(rcloneConfigCreate(bridge, remoteName, type, parameters, options), type);

    // A remote that has a token first asks whether to refresh it; say yes up to the sign-in step.
    for (int step = 0; stepOf(state) != QLatin1String("*oauth-islocal"); ++step) {
        const QString name = stepOf(state);
        // A step other than these two asks something that "true" may not fit, so the walk stops at
        // once rather than answer an unknown question.
        if (step >= kMaxDialogueSteps
            || !(name == QLatin1String("*oauth") || name == QLatin1String("*oauth-confirm")))
            throw RcloneError(QStringLiteral("The back end %1 does not sign in through a website").arg(type));
        state = stateOf(
            continueDialogue(bridge, type, remoteName, update, state, QStringLiteral("true")), type);
    }

    // Saying the browser is elsewhere makes rclone name the authorize command for this remote.
    const RcloneRpcResult remoteStep
        = continueDialogue(bridge, type, remoteName, update, state, QStringLiteral("false"));
    const QString help = remoteStep.reply.value(QStringLiteral("Option"))
                             .toObject()
                             .value(QStringLiteral("Help"))
                             .toString();
    const std::optional<RcloneAuthorizeArguments> arguments = parseAuthorizeArguments(help);
    if (!arguments)
        throw RcloneError(QStringLiteral("rclone did not say how to sign in to the back end %1").arg(type));

    RcloneOAuthStart start;
    // Built from the state before the "false" answer, not from remoteStep: that answer was needed
    // only for its help text, and jumping to "*oauth-do" lets finishRcloneOAuth hand over the bare
    // code.
    start.continuationState = oauthDoState(state);
    start.authorizationUrl = fetchAuthorizationUrl(*arguments);
    start.expectedState = authorizationUrlState(start.authorizationUrl);
    // The catcher reads a missing state parameter as empty, so an empty expected state would match
    // a redirect that carries none.
    if (start.expectedState.isEmpty())
        throw RcloneError(QStringLiteral("The sign-in address carries no state"));
    return start;
}

void finishRcloneOAuth(RcloneBridge &bridge, const QString &type, const QString &remoteName, bool update,
    const QString &continuationState, const QString &code)
{
    RcloneRpcResult reply = continueDialogue(bridge, type, remoteName, update, continuationState, code);
    // The token is stored now; later questions (a shared drive, a drive of the account) take
    // rclone's defaults, as the non-interactive set-up would.
    for (int step = 0; step < kMaxDialogueSteps; ++step) {
        const QString state = reply.reply.value(QStringLiteral("State")).toString();
        const QJsonObject option = reply.reply.value(QStringLiteral("Option")).toObject();
        if (state.isEmpty() || option.isEmpty())
            return;
        const QJsonValue value = option.value(QStringLiteral("ValueStr"));
        QString answer = value.isString() ? value.toString() : QString();
        // The current value wins over the default. If both are empty, an empty answer is sent
        // unless the option is required.
        if (answer.isEmpty())
            answer = option.value(QStringLiteral("DefaultStr")).toString();
        if (answer.isEmpty() && option.value(QStringLiteral("Required")).toBool())
            throw RcloneError(QStringLiteral("rclone asks for \"%1\", which the sign-in cannot answer")
                                  .arg(option.value(QStringLiteral("Name")).toString()));
        reply = continueDialogue(bridge, type, remoteName, update, state, answer);
    }
    throw RcloneError(QStringLiteral("The configuration of %1 did not end").arg(remoteName));
}

} // namespace halvane
