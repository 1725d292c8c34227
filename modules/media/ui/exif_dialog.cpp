/*
 * Builds a dialog that lists an image's EXIF tags as read-only text, with a button for the map
 * when a position is known. makeExifDialog reads the tags and position from the bytes, and the
 * constructor lays out whatever it is given. The map click goes through a replaceable launcher.
 */
#include "media/ui/exif_dialog.h"

#include "shell/ui/feedback/launch_url.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace halvane {

ExifDialog::ExifDialog(const QString &entryName, const QList<ExifTagValue> &tags,
    const std::optional<QString> &mapUrl, int maxHeight, QWidget *parent)
    : QDialog(parent)
    , m_mapUrl(mapUrl)
    , m_launch(launchUrlSafely)
{
    setWindowTitle(QStringLiteral("EXIF: ") + entryName);
    setObjectName(QStringLiteral("ExifDialog"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(windowTitle(), this);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setWordWrap(true);
    layout->addWidget(title);
    // Exactly one of m_noData and m_tags is created; bodyText relies on this when it falls back to
    // m_noData without a null check.
    if (tags.isEmpty()) {
        m_noData = new QLabel(QStringLiteral("No EXIF data"), this);
        layout->addWidget(m_noData);
    } else {
        m_tags = new QPlainTextEdit(exifTagText(tags), this);
        m_tags->setReadOnly(true);
        m_tags->setAccessibleName(QStringLiteral("EXIF tags"));
        m_tags->setMaximumHeight(maxHeight);
        m_tags->setMinimumWidth(420);
        layout->addWidget(m_tags);
    }
    auto *buttons = new QDialogButtonBox(this);
    if (m_mapUrl) {
        m_openMap = buttons->addButton(QStringLiteral("Open map"), QDialogButtonBox::ActionRole);
        // m_launch is looked up at the click, so a launcher set after construction is the one
        // used. The button, and with it this dereference, exists only when there is a link.
        connect(m_openMap, &QPushButton::clicked, this, [this] { m_launch(*m_mapUrl); });
    }
    m_close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    m_close->setDefault(true);
    // The button box's own signals are not connected, so this connection is what makes the button
    // close the dialog.
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString ExifDialog::bodyText() const
{
    return m_tags ? m_tags->toPlainText() : m_noData->text();
}

ExifDialog *makeExifDialog(
    const QString &entryName, const QByteArray &imageBytes, int maxHeight, QWidget *parent)
{
    const auto position = readGpsPosition(imageBytes);
    // No position gives no link, and so no map button.
    const std::optional<QString> link = position ? std::optional(gpsMapSearchUrl(*position)) : std::nullopt;
    return new ExifDialog(entryName, readExifTags(imageBytes), link, maxHeight, parent);
}

} // namespace halvane
