#include "profiles/ui/s3/s3_connect_form_state.h"

#include "core/logging/logger.h"
#include "core/resources/translation_loader.h"
#include "profiles/endpoint_parser.h"
#include "profiles/profile_controller.h"
#include "profiles/profile_error.h"
#include "profiles/profile_identity.h"
#include "profiles/profile_store.h"
#include "s3/checks/connection_check.h"
#include "s3/replies/s3_listing.h"
#include "s3/requests/s3_client.h"

#include <QPointer>
#include <QRegularExpression>

namespace halvane {

namespace {

QString squeezed(const QString &text)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    return QString(text).remove(whiteSpace);
}

QString required(const FormValues &values, const char *key)
{
    const std::optional<QString> value = values.value(QString::fromLatin1(key));
    if (!value)
        throw ProfileError(QStringLiteral("The connect form has no ") + QString::fromLatin1(key));
    return squeezed(*value);
}

Logger &log()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

bool isMissing(const std::optional<QString> &value)
{
    return !value || value->isEmpty();
}

} // namespace

StorageProfile profileFromConnectForm(const FormValues &values)
{
    StorageProfile profile;
    profile.keyId = required(values, "keyId");
    profile.applicationKey = required(values, "applicationKey");
    profile.endpoint = required(values, "endpoint").toLower();
    profile.bucketName = squeezed(values.value(QStringLiteral("bucketName")).value_or(QString())).toLower();
    const std::optional<QString> region = values.value(QStringLiteral("region"));
    if (region && !region->isEmpty())
        profile.region = squeezed(*region).toLower();
    profile.softDeleteEnabled = false;
    return profile;
}

QString fieldCannotBeEmptyText()
{
    const QString key = QStringLiteral("field_cannot_be_empty");
    const TranslationLoader &texts = TranslationLoader::instance();
    return texts.contains(key) ? texts.translate(key) : QStringLiteral("This field cannot be empty");
}

S3ConnectFormState::S3ConnectFormState(
    const std::optional<StorageProfile> &input, ConnectionScreenHost host, QObject *parent)
    : QObject(parent)
    , m_input(input)
    , m_host(std::move(host))
{
    if (m_input) {
        const FormValues prefilled = profileCredentialsMap(*m_input);
        for (const char *key : { "keyId", "applicationKey", "endpoint" })
            m_values.insert(QString::fromLatin1(key), prefilled.value(QString::fromLatin1(key)));
    }
}

void S3ConnectFormState::setValue(const QString &key, const std::optional<QString> &value)
{
    m_values.insert(key, value);
}

std::optional<QString> S3ConnectFormState::fieldMessage(const QString &key, const QString &text) const
{
    if (text.isEmpty())
        return fieldCannotBeEmptyText();
    const QString errorKey = key == u"bucketName" ? QStringLiteral("bucketNameToCreate") : key;
    const auto found = m_fieldErrors.constFind(errorKey);
    if (found != m_fieldErrors.constEnd())
        return *found;
    return std::nullopt;
}

void S3ConnectFormState::clearFieldErrors()
{
    m_fieldErrors.clear();
    Q_EMIT fieldErrorsChanged();
}

void S3ConnectFormState::addFieldErrors(const QMap<QString, QString> &errors)
{
    m_fieldErrors.insert(errors);
    Q_EMIT fieldErrorsChanged();
}

void S3ConnectFormState::toggleShowSecret()
{
    m_showSecret = !m_showSecret;
    Q_EMIT showSecretChanged(m_showSecret);
}

void S3ConnectFormState::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged(busy);
}

bool S3ConnectFormState::checkConnectCredentials() const
{
    const char *missing = nullptr;
    if (isMissing(value(QStringLiteral("keyId"))))
        missing = "Access key ID is required";
    else if (isMissing(value(QStringLiteral("applicationKey"))))
        missing = "Secret access key is required";
    else if (isMissing(value(QStringLiteral("endpoint"))))
        missing = "S3 endpoint is required";
    if (!missing)
        return true;
    m_host.toast(QString::fromLatin1(missing), 4000);
    return false;
}

QFuture<QStringList> S3ConnectFormState::listBucketNames()
{
    if (!checkConnectCredentials())
        return QtFuture::makeReadyFuture(QStringList());
    const FormValues values = m_values;
    m_host.overlay(QStringLiteral("Loading buckets..."));
    const ConnectionScreenHost host = m_host;
    return runOnWorker([values] {
        const StorageProfile profile = parseEndpointIntoProfile(profileFromConnectForm(values));
        QStringList names;
        for (const S3BucketInfo &bucket : S3Client::fromProfile(profile).listBuckets())
            names << bucket.name;
        return names;
    }).then(this, [host](QFuture<QStringList> done) {
        QStringList names;
        try {
            names = done.result();
        } catch (...) {
            const QString text = malformedXmlMessage(connectionFailureText(std::current_exception()));
            host.hideOverlay();
            host.errorToast(text);
            log().warning(QStringLiteral("S3LoginError: ") + text);
            return QStringList();
        }
        if (names.isEmpty())
            host.toast(QStringLiteral("No buckets found"));
        host.hideOverlay();
        return names;
    });
}

QFuture<int> S3ConnectFormState::importAllBuckets(const QStringList &bucketNames)
{
    const FormValues values = m_values;
    ProfileController &controller = m_host.controller();
    const ConnectionScreenHost host = m_host;
    return runOnWorker([values, bucketNames] {
        const QList<StorageProfile> stored = ProfileStore().listStoredProfiles();
        QList<StorageProfile> imported;
        for (const QString &bucket : bucketNames) {
            // As typed: the import keeps the user's own spelling of the keys and endpoint.
            StorageProfile profile(bucket, values.value(QStringLiteral("keyId")).value_or(QString()),
                values.value(QStringLiteral("applicationKey")).value_or(QString()),
                values.value(QStringLiteral("endpoint")).value_or(QString()));
            profile = parseEndpointIntoProfile(profile);
            const QString identity = profileIdWithoutEncryptionKey(profile);
            for (const StorageProfile &known : stored) {
                try {
                    if (profileIdWithoutEncryptionKey(known) == identity) {
                        profile = known;
                        break;
                    }
                } catch (const ProfileError &) { }
            }
            imported << profile;
        }
        return imported;
    })
        .then(this,
            [&controller](const QList<StorageProfile> &profiles) {
                return controller.addProfilesToStore(profiles).then(
                    [count = int(profiles.size())] { return count; });
            })
        .unwrap()
        .then(this, [host](QFuture<int> done) {
            try {
                const int count = done.result();
                host.toast(
                    QStringLiteral("Imported ") + QString::number(count) + QStringLiteral(" bucket(s)"));
                return count;
            } catch (...) {
                const QString text = connectionFailureText(std::current_exception());
                host.errorToast(text);
                log().warning(QStringLiteral("S3LoginError: ") + text);
                return 0;
            }
        });
}

QFuture<bool> S3ConnectFormState::createBucket()
{
    const FormValues values = m_values;
    const QString bucket = values.value(QStringLiteral("bucketNameToCreate")).value_or(QString());
    m_host.overlay(QStringLiteral("Creating..."));
    const ConnectionScreenHost host = m_host;
    QPointer<S3ConnectFormState> self(this);
    return runOnWorker([values, bucket] {
        const StorageProfile profile = parseEndpointIntoProfile(profileFromConnectForm(values));
        S3Client::fromProfile(profile).createBucket(bucket);
    }).then(this, [self, host, bucket](QFuture<void> done) {
        host.hideOverlay();
        try {
            done.waitForFinished();
        } catch (...) {
            const QString text = malformedXmlMessage(connectionFailureText(std::current_exception()));
            host.errorToast(text);
            log().warning(QStringLiteral("Error during bucket create: ") + text);
            return false;
        }
        if (self) {
            self->setValue(QStringLiteral("bucketName"), bucket);
            Q_EMIT self->bucketNameSet(bucket);
        }
        return true;
    });
}

} // namespace halvane
