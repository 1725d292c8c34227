#pragma once

#include "media/exif_tags.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QPushButton;
class QPlainTextEdit;
class QLabel;

namespace halvane {

// The EXIF tags of an image, and a link to the photo's place on the map when it has GPS tags.
class ExifDialog : public QDialog
{
    Q_OBJECT

public:
    using UrlLauncher = std::function<bool(const QString &url)>;

    ExifDialog(const QString &entryName, const QList<ExifTagValue> &tags,
        const std::optional<QString> &mapUrl, int maxHeight, QWidget *parent = nullptr);

    // Opens the map link; launchUrlSafely unless replaced.
    void setUrlLauncher(UrlLauncher launcher) { m_launch = std::move(launcher); }

    QString bodyText() const;
    QPushButton *openMapButton() const { return m_openMap; }
    QPushButton *closeButton() const { return m_close; }

private:
    QPlainTextEdit *m_tags = nullptr;
    QLabel *m_noData = nullptr;
    QPushButton *m_openMap = nullptr;
    QPushButton *m_close = nullptr;
    std::optional<QString> m_mapUrl;
    UrlLauncher m_launch;
};

// Reads the tags and the GPS position of the image bytes and builds the dialog.
ExifDialog *makeExifDialog(
    const QString &entryName, const QByteArray &imageBytes, int maxHeight, QWidget *parent);

} // namespace halvane
