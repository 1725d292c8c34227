#pragma once

#include "profiles/storage_profile.h"

#include <QByteArray>
#include <QString>

#include <array>

namespace halvane {

// A copy of the profile with useSSL, port, host and (unless the user typed one) region worked out
// from its endpoint text. Accepts "http(s)://host[:port][/...]", a bare host or IPv4 address, and a
// bare "host:port". Throws ProfileError for another scheme ("Scheme must be either http or
// https"), a text that is not a URL, or a port outside 1 to 65535.
StorageProfile parseEndpointIntoProfile(const StorageProfile &profile);

// The four bytes of a dotted-decimal IPv4 address; throws ProfileError for any other text.
std::array<quint8, 4> parseIPv4Address(const QString &text);

// Hosts of Amazon S3 ("...amazonaws.com").
bool isAwsHost(const StorageProfile &profile);
// Hosts of IDrive e2 (they contain "idrivee2-").
bool isIdriveE2Host(const StorageProfile &profile);
// Whether the mount and the bucket options ask about server-side encryption with KMS.
bool supportsSseKmsQuestion(const StorageProfile &profile);
// Endpoints of Cubbit's S3 service.
bool isCubbitEndpoint(const QString &endpoint);

} // namespace halvane
