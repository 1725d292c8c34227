/*
 * Creates remotes in the daemon from configuration text given as INI or JSON.
 * importRcloneConfigText chooses the reader; both readers reduce their input to a name, a type and
 * a parameter object, and hand these to createImportedRemote one remote at a time. Parse errors
 * and exceptions from the create call are caught and come back as text, an empty optional meaning
 * success. The loops stop at the first failure.
 */
#include "rclone/remotes/remote_config_import.h"

#include "core/logging/logger.h"
#include "core/network/redaction.h"
#include "rclone/daemon/rclone_bridge.h"
#include "rclone/daemon/rclone_error.h"
#include "rclone/remotes/rclone_remote_config.h"
#include "rclone/daemon/rclone_worker.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace halvane {

namespace {

const QString kTypeMissing = QStringLiteral("Every remote needs valid 'type'");

QString stripExceptionPrefix(const QString &text)
{
    static const QString prefix = QStringLiteral("Exception: ");
    return text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

// Creates one remote and logs rclone's answer; gives the failure text.
std::optional<QString> createImportedRemote(
    RcloneBridge &bridge, const QString &name, const QString &type, const QJsonObject &parameters)
{
    RcloneConfigOptions options;
    // Tells rclone that the secrets are obscured already, so that it doesn't obscure them a second
    // time.
    options.noObscure = true;
    try {
        const RcloneRpcResult result = rcloneConfigCreate(bridge, name, type, parameters, options);
        // The reply goes through redactSecrets first, as it answers a call that carried the
        // remote's credentials.
        Logger::get(QLatin1String(kRcloneLoggerName))
            .info(QStringLiteral("Config create [") + name + QStringLiteral("], output: ")
                + redactSecrets(
                    QString::fromUtf8(QJsonDocument(result.reply).toJson(QJsonDocument::Compact))));
    } catch (const std::exception &error) {
        // Exceptions derived from std::exception end here as text, so the import loops need no try
        // block around the call.
        return stripExceptionPrefix(QString::fromUtf8(error.what()));
    }
    return std::nullopt;
}

} // namespace

QList<RcloneIniSection> parseRcloneIni(const QString &text)
{
    QList<RcloneIniSection> sections;
    QSet<QString> seen;
    // Splitting at LF is enough for CR LF text too, because trimmed() also removes the CR.
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        const QString where = QStringLiteral("Line %1 of the configuration").arg(i + 1);
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']'))
                throw RcloneError(where + QStringLiteral(" opens a section without closing it"));
            const QString name = line.mid(1, line.size() - 2).trimmed();
            if (seen.contains(name))
                throw RcloneError(where + QStringLiteral(" repeats the section [%1]").arg(name));
            seen.insert(name);
            sections.append(RcloneIniSection { name, {} });
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // The index is -1 without an equals sign and 0 with an empty key; both are refused. The
        // first sign splits the line, so "pass = a=b" gives "pass" and "a=b". An empty value is
        // accepted.
        if (equals <= 0)
            throw RcloneError(where + QStringLiteral(" is not a \"key = value\" line"));
        if (sections.isEmpty())
            throw RcloneError(where + QStringLiteral(" comes before the first [section]"));
        sections.last().parameters.append({ line.left(equals).trimmed(), line.mid(equals + 1).trimmed() });
    }
    return sections;
}

bool looksLikeIniConfig(const QString &text)
{
    const QStringList lines = text.split(u'\n');
    // A line of a JSON array matches as well, so a caller has to rule out valid JSON before
    // relying on this.
    return std::any_of(
        lines.begin(), lines.end(), [](const QString &line) { return line.trimmed().startsWith(u'['); });
}

std::optional<QString> importRcloneConfigIni(RcloneBridge &bridge, const QString &text)
{
    QList<RcloneIniSection> sections;
    try {
        // The whole text is parsed before the first remote is created, so a syntax error on the
        // last line leaves the daemon's configuration unchanged.
        sections = parseRcloneIni(text);
    } catch (const RcloneError &error) {
        return error.message();
    }
    for (const RcloneIniSection &section : sections) {
        QJsonObject parameters;
        // A key repeated within a section keeps its last value, since insert() overwrites.
        for (const auto &[key, value] : section.parameters)
            parameters.insert(key, value);
        const QString type = parameters.value(QStringLiteral("type")).toString();
        // Checked as the loop reaches each section, so the sections before this one have been
        // created by then.
        if (type.isEmpty())
            return kTypeMissing;
        if (auto failure = createImportedRemote(bridge, section.name, type, parameters))
            return failure;
    }
    return std::nullopt;
}

std::optional<QString> importRcloneConfigJson(RcloneBridge &bridge, const QString &text)
{
    QString body = text.trimmed();
    // Members copied out of a larger object may bring a trailing comma, which the parser would
    // refuse.
    if (body.endsWith(u','))
        body.chop(1);
    // A pasted run of members without the braces around them.
    if (body.startsWith(u'"'))
        body = u'{' + body + u'}';

    // Parsed with member order kept: remotes are created in the order the user gave them.
    const std::string utf8 = body.toStdString();
    nlohmann::ordered_json document;
    try {
        document = nlohmann::ordered_json::parse(utf8);
    } catch (const nlohmann::json::exception &) {
        // Parsed again with Qt just for a message and an offset, which counts bytes of body after
        // the trimming and the added braces. If Qt accepts what the first parser refused, the
        // general message is given.
        QJsonParseError error {};
        QJsonDocument::fromJson(body.toUtf8(), &error);
        return error.error != QJsonParseError::NoError
            ? QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(error.offset)
            : QStringLiteral("Invalid JSON provided");
    }
    if (!document.is_object())
        return QStringLiteral("Invalid JSON provided");

    for (const auto &[name, value] : document.items()) {
        // The order matters: the value must be known to be an object before the lookup, and its
        // type a string before get<std::string>(), which throws for other kinds outside the try
        // block above.
        if (!value.is_object() || !value.contains("type") || !value["type"].is_string()
            || value["type"].get<std::string>().empty())
            return kTypeMissing;
        const QJsonObject parameters
            = QJsonDocument::fromJson(QByteArray::fromStdString(value.dump())).object();
        if (auto failure = createImportedRemote(bridge, QString::fromStdString(name),
                QString::fromStdString(value["type"].get<std::string>()), parameters))
            return failure;
    }
    return std::nullopt;
}

std::optional<QString> importRcloneConfigText(RcloneBridge &bridge, const QString &text)
{
    QJsonParseError error {};
    // Failing to parse as JSON is not enough to mean INI: a pasted run of members without braces
    // fails here too, and must reach the JSON reader, which adds the braces.
    QJsonDocument::fromJson(text.trimmed().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError && looksLikeIniConfig(text))
        return importRcloneConfigIni(bridge, text);
    return importRcloneConfigJson(bridge, text);
}

QFuture<std::optional<QString>> importRcloneConfigTextAsync(const QString &text)
{
    return runInRcloneWorker([text] { return importRcloneConfigText(getRcloneBridge(), text); });
}

} // namespace halvane
