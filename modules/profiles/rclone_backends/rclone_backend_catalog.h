#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace halvane {

// The rclone back-end types the provider chooser offers, by the type names of rclone.
namespace RcloneBackendCatalog {

// The chooser's three groups, in their order.
QStringList cloudStorageBackendTypes();
QStringList webLoginBackendTypes();
QStringList protocolBackendTypes();

// Whether the type signs in on the provider's website rather than through a form.
bool isWebLoginBackend(const QString &type);

// The logo's file name under "assets/logos/rclone/", none for the generic storage icon.
std::optional<QString> backendLogoFile(const QString &type);

} // namespace RcloneBackendCatalog

// The name a type is shown by; the type name itself when the catalog names none.
QString backendDisplayName(const QString &type);
// Whether the catalog has a display name for the type (a form dialog's title is empty otherwise).
bool hasBackendDisplayName(const QString &type);

} // namespace halvane
