#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace halvane::test {

// A small HTTP(S) server on 127.0.0.1 and a free port that serves in-memory files (with an HTML
// index for folders, as rclone's "http" remote reads it), optionally at a limited rate, and
// records the User-Agent of every request.
class LocalHttpServer
{
public:
    struct Options
    {
        // Body bytes per second for every download; 0 for no limit.
        qint64 bytesPerSecond = 0;
        // Both set: HTTPS with this PEM certificate and key.
        QString certificatePath;
        QString keyPath;
    };

    explicit LocalHttpServer(const Options &options);
    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer &) = delete;
    LocalHttpServer &operator=(const LocalHttpServer &) = delete;

    // Serves `content` at "/" + path (a path like "dir/file.txt").
    void addFile(const QString &path, const QByteArray &content);
    // "http://127.0.0.1:PORT/" (or https).
    QString url() const;
    QStringList userAgents() const;
    void clearUserAgents();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Writes a self-signed certificate for 127.0.0.1 and its key (PEM) with the openssl tool.
void makeSelfSignedCertificate(const QString &certificatePath, const QString &keyPath);

} // namespace halvane::test
