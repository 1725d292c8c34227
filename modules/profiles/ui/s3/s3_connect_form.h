#pragma once

#include "profiles/storage_profile.h"
#include "profiles/ui/connection_screen_host.h"

#include <QFuture>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace halvane {

class FormTextField;
class S3ConnectFormState;

// The "/logins3" screen: connects an S3-compatible endpoint. Prefilled from a profile's keys,
// endpoint and region when one is given ("Reuse connection details"); the bucket always starts
// empty.
class S3ConnectForm : public QWidget
{
    Q_OBJECT

public:
    explicit S3ConnectForm(const std::optional<StorageProfile> &input = std::nullopt,
        ConnectionScreenHost host = ConnectionScreenHost::instance(), QWidget *parent = nullptr);
    ~S3ConnectForm() override;

    S3ConnectFormState &state() const { return *m_state; }
    FormTextField *keyIdField() const { return m_keyId; }
    FormTextField *secretField() const { return m_secret; }
    FormTextField *endpointField() const { return m_endpoint; }
    FormTextField *bucketField() const { return m_bucket; }
    QCheckBox *termsCheckbox() const { return m_terms; }
    QPushButton *connectButton() const { return m_connect; }
    // The terms field's message, none while it passes.
    std::optional<QString> termsMessage() const;

    // Saves every field into the state and runs every check; the focus goes to the first
    // failing field.
    bool validate();
    // "Connect": the connection check, then the new profile stored and selected and "/" opened.
    QFuture<void> connectS3FromForm();
    // "List existing buckets": a chosen bucket goes into the bucket field.
    QFuture<void> listBucketsForConnectForm();
    void showCreateBucketForConnectForm();
    void showCustomRegionDialog();

Q_SIGNALS:
    // A dialog of the form has opened (tests and the screenshots drive it).
    void dialogOpened(QWidget *dialog);

private:
    void saveFields();
    void applyBusy(bool busy);

    S3ConnectFormState *m_state;
    FormTextField *m_keyId;
    FormTextField *m_secret;
    FormTextField *m_endpoint;
    FormTextField *m_bucket;
    QCheckBox *m_terms;
    QLabel *m_termsMessage;
    QPushButton *m_connect;
};

} // namespace halvane
