#pragma once

#include <QFuture>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace halvane {

class RcloneBridge;

// One "[name]" section of an rclone configuration text, with its "key = value" lines in order.
struct RcloneIniSection
{
    QString name;
    QList<QPair<QString, QString>> parameters;
};

// Reads rclone's INI layout: "[name]" headers, "key = value" lines (blanks around both trimmed),
// blank lines and whole-line comments starting with "#" or ";". Throws RcloneError naming the
// line for a parameter outside any section, a line that is neither, and a repeated section.
QList<RcloneIniSection> parseRcloneIni(const QString &text);

// True when a line of the text, trimmed, begins with "[".
bool looksLikeIniConfig(const QString &text);

// Blocking. Create one remote per section (INI) or member (JSON), in order, with rclone keeping
// the secret values as given (they are obscured already). Each gives nothing on success, or the
// text of the first failure; remotes created before it stay.
std::optional<QString> importRcloneConfigIni(RcloneBridge &bridge, const QString &text);
std::optional<QString> importRcloneConfigJson(RcloneBridge &bridge, const QString &text);
// Picks the reader: JSON for a text that is a whole JSON document (an array included, so that it
// gets the JSON reader's answer), else INI when looksLikeIniConfig, else JSON.
std::optional<QString> importRcloneConfigText(RcloneBridge &bridge, const QString &text);
// The same on an rclone worker.
QFuture<std::optional<QString>> importRcloneConfigTextAsync(const QString &text);

} // namespace halvane
