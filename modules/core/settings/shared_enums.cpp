/*
 * Builds the error for unknown stored names and derives enumeration members from stored positions
 * and profile traits.
 */
#include "core/settings/shared_enums.h"

namespace halvane {

// One arg() call fills both places, so a "%2" inside the name stays as it is.
UnknownEnumNameError::UnknownEnumNameError(std::string_view enumName, const QString &name)
    : UnknownEnumNameError(
        QStringLiteral("No %1 member named \"%2\"")
            .arg(QString::fromLatin1(enumName.data(), static_cast<qsizetype>(enumName.size())), name))
{ }

UnknownEnumNameError::UnknownEnumNameError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{ }

int backupSelectionPosition(BackupSelection selection)
{
    return static_cast<int>(selection);
}

BackupSelection backupSelectionFromPosition(qint64 position)
{
    // The range is checked at 64 bits, before the cast: 2 gives exclude, while 3 or -1 gives none.
    if (position < 0 || position >= static_cast<qint64>(enumCount<BackupSelection>()))
        return BackupSelection::none;
    return static_cast<BackupSelection>(position);
}

AccountType accountTypeFrom(bool hasRcloneRemoteName, bool hasManagedUserId)
{
    if (hasRcloneRemoteName)
        return AccountType::rclone;
    if (hasManagedUserId)
        return AccountType::managed;
    return AccountType::external_s3;
}

} // namespace halvane
