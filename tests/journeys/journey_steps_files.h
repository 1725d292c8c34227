#pragma once

#include "journey_app.h"

#include "support/s3_peer.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace halvane::test {

// A new bucket with versioning switched on (by awscli), for the trash's restore.
QString createVersionedBucket(const S3Peer &peer, const QString &hint);
// A local file of random bytes over the 10000 below which an upload sends no HEAD.
QString makeLocalFile(const QString &name, qsizetype size);

// The first screen to the root listing of a new S3 connection, by keyboard alone: the start-up's
// secure storage notice answered by Enter, Tab to "External provider? Connect", the provider by
// the arrows and Enter, the form's fields by Tab, the terms by Space, "Connect" by Space.
bool connectS3ByKeyboard(JourneyApp &app, const S3Peer &peer, const QString &bucket);

// What awscli reports of a bucket, read fresh on each call.
// Every current key, sorted (folders as their placeholder "name/").
QStringList awsKeys(const S3Peer &peer, const QString &bucket);

struct AwsVersion
{
    QString key;
    QString versionId;
    bool latest = false;
    bool deleteMarker = false;
};
// Every version and delete marker below the prefix.
QList<AwsVersion> awsVersions(const S3Peer &peer, const QString &bucket, const QString &prefix = {});
// The object's bytes as `aws s3 cp` fetches them into a file of its own; the path of that file.
QString awsDownload(const S3Peer &peer, const QString &bucket, const QString &key);

// Whether `cmp` finds the two files equal.
bool sameFiles(const QString &a, const QString &b);

// Waits until awscli lists exactly these keys (sorted), asking at most every half second.
bool waitForAwsKeys(
    const S3Peer &peer, const QString &bucket, const QStringList &expected, int timeoutMs = 60000);

// The names the listing on screen shows, waited for until they are exactly these (sorted).
bool waitForListing(JourneyApp &app, const QStringList &expected, int timeoutMs = 60000);

// The shown dialog with that window title, else null.
QWidget *shownDialog(const QString &title);

// The shown windows with their buttons, for a failure's message.
QString describeShownWindows();

// A pointer click on the shown button (dialogs included) with that text or accessible name.
bool clickButton(JourneyApp &app, const QString &name);

} // namespace halvane::test
