#pragma once

#include "browser/file_entry.h"

#include <QIcon>
#include <QString>

class QLabel;
class QWidget;

namespace halvane {

enum class PreviewIcon {
    file,
    folder,
    brokenImage,
    chevronLeft,
    chevronRight,
    openExternally,
    more,
    back,
};

// Our line icons, drawn from SVG in the colour given (the palette's text colour by default).
QIcon previewIcon(PreviewIcon icon, const QColor &colour);
// A label showing the entry's folder or file icon at the size.
QLabel *entryTypeIconLabel(const FileEntry &entry, int size, QWidget *parent);
QLabel *previewIconLabel(PreviewIcon icon, int size, QWidget *parent);

} // namespace halvane
