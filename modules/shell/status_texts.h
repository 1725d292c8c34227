#pragma once

#include <QObject>
#include <QString>

namespace halvane {

// A text that tells its listeners when it changes; the app-wide status lines are three of them.
class SharedTextValue : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    QString text() const { return m_text; }
    void setText(const QString &text);

Q_SIGNALS:
    void changed(const QString &text);

private:
    QString m_text;
};

// The S3 queue's aggregate progress line, shown by the transfers panel.
SharedTextValue &transferProgressText();
// rclone's transfer speed line, shown by the media backup list.
SharedTextValue &transferSpeedText();

} // namespace halvane
