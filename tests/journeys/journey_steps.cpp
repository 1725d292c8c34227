/*
 * Chains the user steps that lead from the first start to a connected S3 bucket, and lists that
 * bucket through the AWS command line for comparison. Each connection step waits for its screen
 * before acting; where one does not come, it records a failure and returns false, so a caller can
 * stop at once. The notice has to be answered first, since its modal box lies over the window the
 * other steps use.
 */
#include "journey_steps.h"

#include "support/aws_cli.h"

#include <QAbstractItemView>
#include <QApplication>

#include <gtest/gtest.h>

namespace halvane::test {

bool acknowledgeSecureStorageNotice(JourneyApp &app)
{
    // The click alone is not enough: the step ends once no modal widget is active, so the next one
    // meets a free window.
    if (app.click(QStringLiteral("Use insecure mode")))
        return app.waitFor([] { return QApplication::activeModalWidget() == nullptr; });
    ADD_FAILURE() << "no secure storage notice at start";
    return false;
}

bool connectS3FromFirstScreen(JourneyApp &app, const S3Peer &peer, const QString &bucket)
{
    if (!app.waitFor([&] { return app.location() == QLatin1String("/login"); })) {
        ADD_FAILURE() << "the first screen is " << app.location().toStdString();
        return false;
    }
    if (!app.click(QStringLiteral("Connect"))) {
        ADD_FAILURE() << "no \"External provider? Connect\"";
        return false;
    }
    // The link leads to the provider chooser, or to the accounts page that offers it.
    if (!app.find<QAbstractItemView>(QStringLiteral("Providers"), 5000)
        && !app.click(QStringLiteral("Add new connection"))) {
        ADD_FAILURE() << "no way to the provider chooser from " << app.location().toStdString();
        return false;
    }
    if (!app.clickRow(QStringLiteral("Providers"), QStringLiteral("S3 compatible"))) {
        ADD_FAILURE() << "no \"S3 compatible\" provider";
        return false;
    }
    return connectS3Form(app, peer, bucket);
}

bool connectS3Form(JourneyApp &app, const S3Peer &peer, const QString &bucket)
{
    if (!app.waitFor([&] { return app.location() == QLatin1String("/logins3"); })) {
        ADD_FAILURE() << "the S3 form did not open: " << app.location().toStdString();
        return false;
    }
    // The && chain fills the form in order and stops at the first field that does not take its
    // exact text, so Connect is pressed only on a complete form.
    const bool filled = app.type(QStringLiteral("Access key ID"), peer.accessKey())
        && app.type(QStringLiteral("Secret access key"), peer.secretKey())
        && app.type(QStringLiteral("S3 endpoint"), peer.endpoint())
        && app.type(QStringLiteral("Bucket name"), bucket)
        && app.click(QStringLiteral("I've read and accept Terms and Privacy Policy"));
    if (!filled || !app.click(QStringLiteral("Connect"))) {
        ADD_FAILURE() << "the S3 form could not be filled";
        return false;
    }
    // Allows twice the default wait, as the connection to the peer happens in this step.
    if (!app.waitFor([&] { return app.location() == QLatin1String("/"); }, 120000)) {
        ADD_FAILURE() << "the connection did not reach the root listing: " << app.location().toStdString();
        return false;
    }
    return true;
}

QStringList awsRootNames(const S3Peer &peer, const QString &bucket)
{
    const ProcessResult listed = runAws(
        peer, { QStringLiteral("s3"), QStringLiteral("ls"), QStringLiteral("s3://") + bucket + u'/' });
    QStringList names;
    for (const QByteArray &line : listed.out.split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (text.isEmpty())
            continue;
        // A folder line, once trimmed, reads "PRE docs/" and gives "docs/". A file line holds
        // date, time, size and name, so everything from the fourth field on is the name, and "my
        // file.txt" keeps its space.
        if (text.startsWith(QLatin1String("PRE ")))
            names << text.mid(4);
        else
            names << text.section(QLatin1Char(' '), 3, -1, QString::SectionSkipEmpty);
    }
    // Sorted by character code, so a list compared with this one must be sorted the same way.
    names.sort();
    return names;
}

} // namespace halvane::test
