#pragma once

#include "profiles/storage_profile.h"
#include "profiles/ui/connection_screen_host.h"

#include <QFuture>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvane {

using FormValues = QMap<QString, std::optional<QString>>;

// A new unsaved profile from what the form holds: white space removed from the keys, endpoint,
// bucket and region, the last three lower-cased; an empty region is left unset. Throws
// ProfileError when the key id, secret or endpoint is absent.
StorageProfile profileFromConnectForm(const FormValues &values);

// The texts of the connect form's failed checks.
QString fieldCannotBeEmptyText();

// The state of the S3 connect form ("/logins3"): what was typed, the texts a failed connection
// check put under the fields, and whether the secret is shown. Its actions run the S3 calls on
// workers and report through the host.
class S3ConnectFormState : public QObject
{
    Q_OBJECT

public:
    explicit S3ConnectFormState(const std::optional<StorageProfile> &input = std::nullopt,
        ConnectionScreenHost host = ConnectionScreenHost::instance(), QObject *parent = nullptr);

    const std::optional<StorageProfile> &input() const { return m_input; }
    const FormValues &values() const { return m_values; }
    std::optional<QString> value(const QString &key) const { return m_values.value(key); }
    void setValue(const QString &key, const std::optional<QString> &value);

    // The message under a main field for its current text, none when it passes. "bucketName"
    // shows the check's "bucketNameToCreate" text.
    std::optional<QString> fieldMessage(const QString &key, const QString &text) const;
    const QMap<QString, QString> &fieldErrors() const { return m_fieldErrors; }
    void clearFieldErrors();
    void addFieldErrors(const QMap<QString, QString> &errors);

    bool showSecret() const { return m_showSecret; }
    void toggleShowSecret();

    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);

    // One toast for the first missing key id, secret or endpoint; false then.
    bool checkConnectCredentials() const;

    // The bucket names of the endpoint, in reply order; an empty list after "No buckets found"
    // or a failure (shown as an error toast).
    QFuture<QStringList> listBucketNames();
    // Stores one profile per bucket (a stored one with the same keys kept) and gives how many.
    QFuture<int> importAllBuckets(const QStringList &bucketNames);
    // Creates the "bucketNameToCreate" bucket; true when made (the bucket value is then set).
    QFuture<bool> createBucket();

    const ConnectionScreenHost &host() const { return m_host; }

Q_SIGNALS:
    void fieldErrorsChanged();
    void showSecretChanged(bool shown);
    void busyChanged(bool busy);
    // The bucket value was set by an action (a chosen or created bucket).
    void bucketNameSet(const QString &name);

private:
    std::optional<StorageProfile> m_input;
    ConnectionScreenHost m_host;
    FormValues m_values;
    QMap<QString, QString> m_fieldErrors;
    bool m_showSecret = false;
    bool m_busy = false;
};

} // namespace halvane
