#pragma once

#include <QWidget>

namespace halvane {

// The router's page for a location it cannot show: the reason and a way back to the files.
class RouteErrorPage : public QWidget
{
    Q_OBJECT

public:
    explicit RouteErrorPage(const QString &reason, QWidget *parent = nullptr);
    QString reason() const { return m_reason; }

private:
    QString m_reason;
};

} // namespace halvane
