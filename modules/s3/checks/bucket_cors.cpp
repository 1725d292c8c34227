/*
 * Adds one CORS rule to a bucket while keeping its rules with other IDs. setUpBucketCors reads the
 * current configuration, mergeCorsConfiguration copies the rules and appends the given one, and a
 * single PUT writes the result back. The overloads taking a web app origin build the app's own
 * rule and pass it to those taking a CorsRuleSpec. setUpCorsFromConnectHint does this on a worker
 * and reports the outcome through the UI callbacks.
 */
#include "s3/checks/bucket_cors.h"

#include "core/logging/logger.h"
#include "s3/replies/s3_errors.h"
#include "s3/replies/s3_xml.h"

#include <QtConcurrent>

namespace halvane {

namespace {

using namespace std::chrono_literals;

// Merging finds the app's earlier rule by this ID. With a different value, rules set before would
// stay in the bucket beside the new one.
constexpr char kRuleId[] = "Halvane";
constexpr auto kBarDuration = 8s;

// Recursive: a leaf takes one line with its text escaped, and an element with children puts each
// of them four spaces deeper. Attributes, and text standing beside children, are not written.
void writeElement(QString &out, const XmlElement &element, int indent)
{
    const QString pad(indent, QLatin1Char(' '));
    if (element.children.isEmpty()) {
        out += pad + QLatin1Char('<') + element.name + QLatin1Char('>') + xmlEscape(element.ownText)
            + QStringLiteral("</") + element.name + QStringLiteral(">\n");
        return;
    }
    out += pad + QLatin1Char('<') + element.name + QStringLiteral(">\n");
    for (const XmlElement &child : element.children)
        writeElement(out, child, indent + 4);
    out += pad + QStringLiteral("</") + element.name + QStringLiteral(">\n");
}

QString ruleXml(const CorsRuleSpec &spec)
{
    QString rule = QStringLiteral("    <CORSRule>\n");
    const auto line = [&rule](const char *name, const QString &text) {
        // The two-argument arg() fills the places in one pass, so a "%1" inside the text isn't
        // taken for a placeholder.
        rule += QStringLiteral("        <%1>%2</%1>\n").arg(QString::fromLatin1(name), xmlEscape(text));
    };
    line("ID", spec.id);
    line("AllowedOrigin", spec.origin);
    for (const QString &method : spec.methods)
        line("AllowedMethod", method);
    // Lets a browser reuse a preflight answer for up to an hour.
    line("MaxAgeSeconds", QStringLiteral("3600"));
    // Scripts can't read response headers like these across origins unless the rule exposes them.
    for (const char *header : { "etag", "x-amz-version-id", "x-amz-meta-mtime" })
        line("ExposeHeader", QString::fromLatin1(header));
    line("AllowedHeader", QStringLiteral("*"));
    rule += QStringLiteral("    </CORSRule>\n");
    return rule;
}

CorsRuleSpec ourSpec(const QString &webAppOrigin)
{
    return { QString::fromLatin1(kRuleId), webAppOrigin,
        { QStringLiteral("GET"), QStringLiteral("HEAD"), QStringLiteral("POST"), QStringLiteral("PUT"),
            QStringLiteral("DELETE") } };
}

QString ourRule(const QString &webAppOrigin)
{
    return ruleXml(ourSpec(webAppOrigin));
}

QByteArray configuration(const QString &rules)
{
    return (QStringLiteral("    <CORSConfiguration xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">\n")
        + rules + QStringLiteral("</CORSConfiguration>\n    "))
        .toUtf8();
}

} // namespace

QByteArray corsRuleXml(const QString &webAppOrigin)
{
    return configuration(ourRule(webAppOrigin));
}

QByteArray mergeCorsConfiguration(const QByteArray &existingXml, const QString &webAppOrigin)
{
    return mergeCorsConfiguration(existingXml, ourSpec(webAppOrigin));
}

QByteArray mergeCorsConfiguration(const QByteArray &existingXml, const CorsRuleSpec &rule)
{
    const XmlElement root = parseXml(existingXml);
    QString rules;
    for (const XmlElement &child : root.children) {
        // Leaves out an earlier rule with the same ID, whose replacement is appended after the
        // loop, so repeating the setup doesn't pile up copies. Elements other than rules are left
        // out too.
        if (child.name != u"CORSRule" || child.childText(u"ID") == rule.id)
            continue;
        writeElement(rules, child, 4);
    }
    return configuration(rules + ruleXml(rule));
}

void setUpBucketCors(const S3Client &client, const QString &bucket, const QString &webAppOrigin)
{
    setUpBucketCors(client, bucket, ourSpec(webAppOrigin));
}

void setUpBucketCors(const S3Client &client, const QString &bucket, const CorsRuleSpec &rule)
{
    checkBucketName(bucket);
    // A PUT replaces every rule of the bucket: read them first so that ours joins them.
    QByteArray body = configuration(ruleXml(rule));
    try {
        body = mergeCorsConfiguration(client.getBucketCors(bucket), rule);
    } catch (const S3ResponseError &error) {
        // A bucket without a configuration gives this error, and body still holds just the new
        // rule. Other errors leave before the PUT, so rules that couldn't be read aren't
        // overwritten.
        if (error.code() != u"NoSuchCORSConfiguration")
            throw;
    }
    client.putBucketCors(bucket, body);
}

QString corsProxyPrefix(const QString &proxyOrigin)
{
    // Ends in an open query parameter, so the text appended to it becomes the value of "apiurl".
    return proxyOrigin + QStringLiteral("/api/corsproxy?apiurl=");
}

QFuture<void> setUpCorsFromConnectHint(
    const StorageProfile &profile, const ConnectionCheckUi &ui, const QString &proxyPrefix)
{
    ui.loadingOverlay(QStringLiteral("Setting up CORS"));
    return runOnWorker([profile, proxyPrefix] {
        const S3Client client = S3Client::fromProfile(profile, proxyPrefix);
        setUpBucketCors(client, profile.bucketName);
    }).then(QCoreApplication::instance(), [ui](QFuture<void> done) {
        // The application object given as context brings this continuation to its thread. Because
        // it takes the QFuture itself, it also runs after a failure, so the overlay is hidden
        // either way.
        ui.hideOverlay();
        try {
            // The work is finished by now; this call rethrows the worker's exception. One that
            // isn't a StorageOperationError passes on into the returned future.
            done.waitForFinished();
        } catch (const StorageOperationError &) {
            ui.messageBar(QStringLiteral("Setting CORS failed. If your provider doesn't support "
                                         "PutBucketCors, you might need to set it manually in the bucket "
                                         "admin panel."),
                kBarDuration);
            return;
        }
        const QString text = QStringLiteral("CORS set up successfully. Please click Connect button.");
        ui.messageBar(text, kBarDuration);
        Logger::get(QString::fromLatin1(kInstanceLoggerName)).info(QStringLiteral("WEB: ") + text);
    });
}

} // namespace halvane
