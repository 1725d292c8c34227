#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace halvane {

struct FolderWatchEvent
{
    enum class Kind { added, modified, removed };
    Kind kind = Kind::modified;
    QString path;
};

// One active watch of a folder tree; destroying it ends the watch.
class FolderWatch
{
public:
    virtual ~FolderWatch() = default;
};

// Starts a recursive watch of `folder` whose events reach `handler` on the calling thread.
using FolderWatchFactory = std::function<std::unique_ptr<FolderWatch>(
    const QString &folder, std::function<void(const FolderWatchEvent &)> handler)>;

} // namespace halvane
