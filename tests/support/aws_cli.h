#pragma once

#include "support/s3_access.h"
#include "support/test_env.h"

#include <QByteArray>
#include <QStringList>

#include <chrono>

namespace halvane::test {

class S3Peer;

// Runs /usr/bin/aws with --endpoint-url of the peer, path-style addressing, its region
// and its credentials (from the environment, never the command line), in a clean AWS
// environment: the machine's AWS_* variables, AWS_CA_BUNDLE above all, are dropped.
// e.g. runAws(peer, {"s3api", "put-object", "--bucket", b, "--key", k, "--body", file}).
ProcessResult runAws(const S3Access &access, const QStringList &args, const QByteArray &stdinData = {},
    std::chrono::milliseconds timeout = std::chrono::seconds(60));
ProcessResult runAws(const S3Peer &peer, const QStringList &args, const QByteArray &stdinData = {},
    std::chrono::milliseconds timeout = std::chrono::seconds(60));

} // namespace halvane::test
