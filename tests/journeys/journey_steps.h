#pragma once

#include "journey_app.h"

#include "support/s3_peer.h"

namespace halvane::test {

// From the first screen to the root listing of a new S3 connection to the peer's bucket, as a
// new user goes: "External provider? Connect", the provider chooser's "S3 compatible", the form.
// Fails the calling test (ADD_FAILURE) and gives false where a step does not come.
bool connectS3FromFirstScreen(JourneyApp &app, const S3Peer &peer, const QString &bucket);
// The S3 form ("/logins3", waited for) filled with the peer's access and the bucket, then
// "Connect", up to the root listing.
bool connectS3Form(JourneyApp &app, const S3Peer &peer, const QString &bucket);

// The first start without a keyring (as in every journey's home) says that secrets fall back to a
// file, in a modal box that holds the keyboard until it is answered: "Use insecure mode", as a
// user answers it. Fails the calling test where it is not shown.
bool acknowledgeSecureStorageNotice(JourneyApp &app);

// The names `aws s3 ls` gives for the bucket's root (folders with their "/").
QStringList awsRootNames(const S3Peer &peer, const QString &bucket);

} // namespace halvane::test
