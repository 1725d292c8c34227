#pragma once

#include "account/hosted_api_types.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace halvane {

// "Your S3 API key": the one time the secret is shown. Only its button closes it.
class AccessKeySecretDialog : public QDialog
{
    Q_OBJECT

public:
    AccessKeySecretDialog(const HostedAccessKey &key, const QString &endpoint, QWidget *parent = nullptr);

    QString text() const;
    QPushButton *confirmButton() const { return m_confirm; }
    static QString textFor(const HostedAccessKey &key, const QString &endpoint);

    // Escape and the window's close do nothing: the secret is gone once this closes.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *m_text = nullptr;
    QPushButton *m_confirm = nullptr;
    bool m_confirmed = false;
};

} // namespace halvane
