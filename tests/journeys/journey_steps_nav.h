#pragma once

#include "journey_app.h"

#include "support/s3_peer.h"

#include <QStringList>

namespace halvane::test {

// Puts small objects into the bucket with awscli (each holding its own key as text).
void awsPutObjects(const S3Peer &peer, const QString &bucket, const QStringList &keys);

// Every key of the bucket as `aws s3 ls --recursive` gives them, sorted.
QStringList awsAllKeys(const S3Peer &peer, const QString &bucket);

// Waits until the listing on screen shows exactly these names (in any order).
bool waitForListing(JourneyApp &app, QStringList expected, int timeoutMs = 60000);

// Waits for a label on screen with that text.
bool waitForLabel(JourneyApp &app, const QString &text, int timeoutMs = 30000);

// Opens the folder by a click on its row and waits for its listing.
bool openFolder(JourneyApp &app, const QString &folder, const QStringList &expected);

// Presses the page's "Back" and waits for the listing of the page below.
bool goBack(JourneyApp &app, const QStringList &expected);
// The same by the keyboard's Back (Alt+Left), as in the target mode, whose bar has no "Back".
bool goBackByKey(JourneyApp &app, const QStringList &expected);

} // namespace halvane::test
