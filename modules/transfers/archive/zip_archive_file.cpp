/*
 * Builds one zip under a temporary name in its final folder and gives it the real name only once
 * libzip has written all of it. Two free functions turn store paths into member names; the class
 * then opens the archive, collects local files and commits. The open handle and the temporary path
 * are the state behind these steps, and a null handle makes further adds or commits throw. A
 * failed commit and the destructor share one clean-up.
 */
#include "transfers/archive/zip_archive_file.h"

#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace halvane {

namespace {

QString zipErrorText(zip_error_t *error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

} // namespace

QString zipMemberName(const QString &filePath, const QString &pageFolderPath)
{
    QString path = filePath;
    QString folder = pageFolderPath;
    // With trailing slashes gone, the folder is compared with exactly one slash added: page
    // "docs/" strips "docs/a.txt" to "a.txt" but leaves "docs2/a.txt" whole.
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    if (!folder.isEmpty() && path.startsWith(folder + QLatin1Char('/')))
        path = path.mid(folder.size() + 1);
    else if (!folder.isEmpty() && path.startsWith(QLatin1Char('/') + folder + QLatin1Char('/')))
        path = path.mid(folder.size() + 2);
    QStringList kept;
    // Dot segments are dropped, not resolved: "a/../b.txt" becomes "a/b.txt".
    for (const QString &segment : path.split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            continue;
        // A backslash or a NUL would be a separator or an end for some unpackers.
        QString clean = segment;
        clean.replace(QLatin1Char('\\'), QLatin1Char('_'));
        clean.remove(QChar(0));
        if (!clean.isEmpty())
            kept.append(clean);
    }
    return kept.join(QLatin1Char('/'));
}

QString uniqueZipMemberName(const QString &name, QSet<QString> &taken)
{
    QString candidate = name;
    if (taken.contains(candidate)) {
        const int slash = name.lastIndexOf(QLatin1Char('/'));
        const QString dir = name.left(slash + 1);
        const QString base = name.mid(slash + 1);
        const int dot = base.lastIndexOf(QLatin1Char('.'));
        // Only a dot after the first character starts an extension: a taken "a/b.txt" becomes "a/b
        // (1).txt", a taken ".profile" becomes ".profile (1)".
        const QString stem = dot > 0 ? base.left(dot) : base;
        const QString ext = dot > 0 ? base.mid(dot) : QString();
        for (int n = 1; taken.contains(candidate); ++n)
            candidate = QStringLiteral("%1%2 (%3)%4").arg(dir, stem).arg(n).arg(ext);
    }
    taken.insert(candidate);
    return candidate;
}

ZipArchiveFile::ZipArchiveFile(const QString &folder)
    : m_folder(folder)
{
    if (!QFileInfo(folder).isDir())
        throw ZipArchiveError("The folder for the archive does not exist: " + folder.toStdString());
    // Only a name already in use leads to another try, up to 100; any other code throws at once.
    for (int attempt = 0; attempt < 100 && !m_zip; ++attempt) {
        m_tempPath = QDir(folder).filePath(
            QStringLiteral(".halvane-zip-%1.part").arg(QRandomGenerator::system()->generate64(), 0, 16));
        int code = 0;
        m_zip = zip_open(QFile::encodeName(m_tempPath).constData(), ZIP_CREATE | ZIP_EXCL, &code);
        if (!m_zip && code != ZIP_ER_EXISTS) {
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            const QString text = zipErrorText(&error);
            zip_error_fini(&error);
            throw ZipArchiveError("The archive could not be created: " + text.toStdString());
        }
    }
    if (!m_zip)
        throw ZipArchiveError("The archive could not be created");
}

ZipArchiveFile::~ZipArchiveFile()
{
    discard();
}

// Runs again in the destructor after a failed commit; by then the handle is null.
void ZipArchiveFile::discard()
{
    if (m_zip) {
        zip_discard(m_zip);
        m_zip = nullptr;
    }
    if (!m_tempPath.isEmpty())
        QFile::remove(m_tempPath);
}

// The local file must stay in place until commit, which is when its content is read.
void ZipArchiveFile::addFile(const QString &memberName, const QString &localPath)
{
    if (!m_zip)
        throw ZipArchiveError("The archive is closed");
    zip_source_t *source = zip_source_file(m_zip, QFile::encodeName(localPath).constData(), 0, -1);
    if (!source)
        throw ZipArchiveError("Cannot read " + localPath.toStdString() + ": " + zipErrorText(zip_get_error(m_zip)).toStdString());
    const zip_int64_t index = zip_file_add(m_zip, memberName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // libzip takes the source over only when the add succeeds, so here it is still ours to
        // free.
        zip_source_free(source);
        throw ZipArchiveError("Cannot add " + memberName.toStdString() + ": " + zipErrorText(zip_get_error(m_zip)).toStdString());
    }
    // Most downloads are photos, videos and archives that do not shrink: the fastest level
    // keeps what compression there is without spending minutes on the rest.
    zip_set_file_compression(m_zip, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    ++m_members;
}

QString ZipArchiveFile::commit(const QString &fileName)
{
    if (!m_zip)
        throw ZipArchiveError("The archive is closed");
    if (zip_close(m_zip) < 0) {
        // A failed zip_close leaves the handle open, and the text is copied before discard frees
        // it.
        const QString text = zipErrorText(zip_get_error(m_zip));
        discard();
        throw ZipArchiveError("Writing the archive failed: " + text.toStdString());
    }
    m_zip = nullptr;
    const QString target = QDir(m_folder).filePath(fileName);
    // rename() would replace an existing file; link() refuses to.
    if (::link(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(target).constData()) != 0) {
        // Saved first, because removing a file in discard can change errno.
        const int error = errno;
        discard();
        throw ZipArchiveError("The archive could not be saved as " + target.toStdString() + ": " + std::strerror(error));
    }
    // After link() both names lead to the same file, so dropping the temporary one leaves the
    // target. The cleared path gives the destructor nothing to remove.
    QFile::remove(m_tempPath);
    m_tempPath.clear();
    return target;
}

} // namespace halvane
