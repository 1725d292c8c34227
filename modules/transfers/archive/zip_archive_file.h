#pragma once

#include <QSet>
#include <QString>

#include <stdexcept>

struct zip;

namespace halvane {

class ZipArchiveError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The name of an entry inside the archive: its path less the page's folder, with no empty, "."
// or ".." segment and no leading "/", so nothing unpacks outside the folder it is unpacked into.
// Empty when nothing is left.
QString zipMemberName(const QString &filePath, const QString &pageFolderPath);

// The name itself, or "name (n).ext" with the first n not taken yet; records the result.
QString uniqueZipMemberName(const QString &name, QSet<QString> &taken);

// A zip archive written to a temporary file beside its target and renamed onto it only when it
// is complete. Members are read from local files when the archive is written, never held in
// memory; names are stored as UTF-8 and large archives get zip64 records.
class ZipArchiveFile
{
public:
    // The folder must exist; the archive takes a unique hidden temporary name in it.
    explicit ZipArchiveFile(const QString &folder);
    ~ZipArchiveFile();

    ZipArchiveFile(const ZipArchiveFile &) = delete;
    ZipArchiveFile &operator=(const ZipArchiveFile &) = delete;

    void addFile(const QString &memberName, const QString &localPath);
    // Writes the archive and renames it to the name in the folder (never over an existing file).
    // Returns the final path. Throws ZipArchiveError; nothing is left behind on failure.
    QString commit(const QString &fileName);
    int memberCount() const { return m_members; }

private:
    void discard();

    QString m_folder;
    QString m_tempPath;
    ::zip *m_zip = nullptr;
    int m_members = 0;
};

} // namespace halvane
