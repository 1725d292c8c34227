#pragma once

#include <QString>

#include <stdexcept>

namespace halvane {

// A failed rclone call: the reply's error text, or why the call could not be made.
class RcloneError : public std::runtime_error
{
public:
    explicit RcloneError(const QString &message);
    QString message() const { return QString::fromStdString(what()); }
    // The printed form that screens strip before showing the text.
    QString printable() const { return QStringLiteral("Exception: ") + message(); }
};

// rclone refused to delete at the destination because reading the source had errors; the sync
// runner tells this apart from other failures.
class RcloneDeleteSkippedError : public RcloneError
{
public:
    RcloneDeleteSkippedError();
    static QString replyText() { return QStringLiteral("not deleting files as there were IO errors"); }
};

} // namespace halvane
