/*
 * Prepares the JSON arguments of an rclone call and reads the JSON that comes back.
 * buildRcloneEnvelope writes the certificate in one form, as a list, and adaptRcloneArguments can
 * then reshape it and the other options for the daemon that RcloneDaemonInfo describes.
 * decodeRcloneReply separates a reply from its error text. They work on copies and leave the
 * caller's objects as they were. Input they refuse raises RcloneError, except that parseGoDuration
 * gives nullopt and fitOptionBlock then keeps the text.
 */
#include "rclone/daemon/rclone_envelope.h"

#include "rclone/daemon/rclone_error.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace halvane {

namespace {

const QString kConfig = QStringLiteral("_config");
const QString kFilter = QStringLiteral("_filter");

// Goes down into nested objects but not into arrays, so a null inside an array stays. An object
// left without members is kept: {"a": null, "b": {"c": null}} becomes {"b": {}}.
QJsonObject withoutNulls(const QJsonObject &object)
{
    QJsonObject out;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isNull() || it.value().isUndefined())
            continue;
        out.insert(
            it.key(), it.value().isObject() ? QJsonValue(withoutNulls(it.value().toObject())) : it.value());
    }
    return out;
}

// Option values whose daemon keeps numbers (durations in nanoseconds) get numbers.
QJsonObject fitOptionBlock(QJsonObject block, const QString &blockName, const RcloneDaemonInfo &info)
{
    for (auto it = block.begin(); it != block.end(); ++it) {
        if (!it.value().isString() || !info.keepsOptionAsNumber(blockName, it.key()))
            continue;
        // A text that is no duration is passed on unchanged, leaving the daemon to judge it; "10s"
        // becomes 10000000000.
        if (const auto nanoseconds = parseGoDuration(it.value().toString()))
            it.value() = QJsonValue(*nanoseconds);
    }
    return block;
}

} // namespace

QJsonObject buildRcloneEnvelope(const QJsonObject &args, const QString &userAgent, const QString &caCertPath)
{
    QJsonObject envelope = args;
    const QJsonValue given = envelope.value(kConfig);
    // A missing or null "_config" counts as empty. Another type is refused, because toObject()
    // would silently turn it into an empty object and lose what the caller gave.
    if (!given.isUndefined() && !given.isNull() && !given.isObject())
        throw RcloneError(QStringLiteral("The rclone call's \"_config\" must be an object"));
    QJsonObject config = given.toObject();
    // Replaces a "UserAgent" the caller may have set, while the caller's other options are kept.
    config.insert(QStringLiteral("UserAgent"), userAgent);
    if (!caCertPath.isEmpty())
        config.insert(QStringLiteral("CaCert"), QJsonArray { caCertPath });
    envelope.insert(kConfig, config);
    return envelope;
}

QJsonObject adaptRcloneArguments(const QString &method, const QJsonObject &args, const RcloneDaemonInfo &info)
{
    if (!info.offersMethod(method))
        throw RcloneError(QStringLiteral("rclone %1 does not offer the call %2").arg(info.version, method));
    // Comes before the steps below, so that a null "checkSync" counts as missing there and gets
    // its default.
    QJsonObject out = withoutNulls(args);

    if (out.value(kConfig).isObject()) {
        QJsonObject config = fitOptionBlock(out.value(kConfig).toObject(), QStringLiteral("main"), info);
        const QJsonValue caCert = config.value(QStringLiteral("CaCert"));
        // The two branches convert between the forms: a list of one path becomes that path for a
        // daemon that takes one, and a single path becomes a list of one for a daemon that takes
        // lists. A form that already fits is left alone.
        if (caCert.isArray() && !info.takesCaCertList()) {
            const QJsonArray paths = caCert.toArray();
            // One path cannot stand for several, so a longer list is refused rather than cut to
            // its first entry.
            if (paths.size() > 1)
                throw RcloneError(
                    QStringLiteral("rclone %1 takes only one certificate file").arg(info.version));
            config.insert(QStringLiteral("CaCert"), paths.isEmpty() ? QString() : paths.first().toString());
        } else if (caCert.isString() && info.takesCaCertList()) {
            config.insert(QStringLiteral("CaCert"), QJsonArray { caCert });
        }
        out.insert(kConfig, config);
    }
    if (out.value(kFilter).isObject())
        out.insert(kFilter, fitOptionBlock(out.value(kFilter).toObject(), QStringLiteral("filter"), info));

    if (method == QLatin1String("sync/bisync")) {
        // Some daemons refuse a missing mode instead of taking their documented default.
        const QJsonValue checkSync = out.value(QStringLiteral("checkSync"));
        // The mode is sent as text, so a boolean true becomes "true". A value that is already text
        // passes unchanged.
        if (checkSync.isUndefined())
            out.insert(QStringLiteral("checkSync"), QStringLiteral("true"));
        else if (checkSync.isBool())
            out.insert(QStringLiteral("checkSync"),
                checkSync.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
    }
    return out;
}

RcloneRpcResult decodeRcloneReply(const QByteArray &body)
{
    RcloneRpcResult result;
    if (body.isEmpty())
        return result;
    QJsonParseError parseError {};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw RcloneError(QStringLiteral("The rclone reply is not valid JSON: ") + parseError.errorString());
    if (!doc.isObject())
        throw RcloneError(QStringLiteral("The rclone reply is not a JSON object"));
    result.reply = doc.object();
    // Removed before the error is looked at, so the echo is gone from successful and failed
    // replies alike.
    result.reply.remove(QStringLiteral("input"));
    const QJsonValue error = result.reply.value(QStringLiteral("error"));
    // The presence of the key decides, not its content: even an empty "error" text sets
    // result.error.
    if (!error.isUndefined()) {
        if (!error.isString())
            throw RcloneError(QStringLiteral("The rclone reply's \"error\" is not a text"));
        result.error = error.toString();
    }
    return result;
}

std::optional<qint64> parseGoDuration(const QString &text)
{
    QStringView rest(text);
    bool negative = false;
    if (rest.startsWith(QLatin1Char('-')) || rest.startsWith(QLatin1Char('+'))) {
        negative = rest.front() == QLatin1Char('-');
        rest = rest.mid(1);
    }
    // Zero is the one number accepted without a unit, with or without a sign; "10" fails below for
    // want of one.
    if (rest == QLatin1String("0"))
        return 0;
    if (rest.isEmpty())
        return std::nullopt;
    struct Unit
    {
        const char16_t *name;
        double nanoseconds;
    };
    // Longer names first, so that "ms" is not read as "m".
    static const Unit units[] = { { u"ns", 1.0 }, { u"us", 1e3 }, { u"\u00b5s", 1e3 }, { u"\u03bcs", 1e3 },
        { u"ms", 1e6 }, { u"s", 1e9 }, { u"m", 60e9 }, { u"h", 3600e9 } };
    double total = 0;
    // Each round takes one number and its unit off the front. "1h30m" adds 3600e9 and then 30 *
    // 60e9, which gives 5400000000000.
    while (!rest.isEmpty()) {
        qsizetype i = 0;
        bool digits = false;
        while (i < rest.size() && rest[i].isDigit()) {
            ++i;
            digits = true;
        }
        if (i < rest.size() && rest[i] == QLatin1Char('.')) {
            ++i;
            while (i < rest.size() && rest[i].isDigit()) {
                ++i;
                digits = true;
            }
        }
        // Digits may stand on either side of the point, so ".5s" is read as 500000000, but a lone
        // "." is refused.
        if (!digits)
            return std::nullopt;
        bool ok = false;
        const double number = rest.left(i).toDouble(&ok);
        if (!ok)
            return std::nullopt;
        rest = rest.mid(i);
        const Unit *match = nullptr;
        for (const Unit &unit : units) {
            const QStringView name(unit.name);
            // The longest matching name wins: what is left of "250ms" after the number starts with
            // both "m" and "ms", and "ms" is taken.
            if (rest.startsWith(name) && (!match || name.size() > QStringView(match->name).size()))
                match = &unit;
        }
        if (!match)
            return std::nullopt;
        total += number * match->nanoseconds;
        rest = rest.mid(QStringView(match->name).size());
    }
    // Kept just below the qint64 maximum of about 9.22e18, so that neither the rounding nor the
    // negation can overflow. "2555555h" still fits, "2555556h" does not.
    if (total > 9.2e18)
        return std::nullopt;
    const auto value = qint64(std::llround(total));
    return negative ? -value : value;
}

} // namespace halvane
