#include "ui_startup.h"

#include "app_context.h"

#include "core/app_config.h"
#include "core/app_directories.h"
#include "core/app_settings.h"
#include "core/app_version.h"
#include "core/await_future.h"
#include "core/http_client.h"
#include "core/client_identity.h"
#include "core/logger.h"
#include "core/logging.h"
#include "core/translation_loader.h"
#include "core/preferences_store.h"
#include "core/secure_settings_store.h"
#include "core/text_helpers.h"
#include "core/trusted_ca_context.h"
#include "core/ui/theme.h"
#include "shell/ui/root_window.h"

namespace halvane {

namespace {

Logger &instanceLog()
{
    return Logger::get(QString::fromLatin1(kInstanceLoggerName));
}

StartupStep step(const QString &name, bool guarded, std::function<void()> run,
                 std::function<void(const QString &)> onFailure = {})
{
    return StartupStep { name, guarded, std::move(run), std::move(onFailure) };
}

} // namespace

StartupSequence buildUiStartupSequence(AppContext &context)
{
    StartupSequence sequence;

    sequence.append(step(QStringLiteral("preferences"), false,
                         [&context] { context.preferences = openPreferencesWithRecovery(); }));

    sequence.append(step(
        QStringLiteral("settings"), true,
        [&context] {
            context.settings = new AppSettings();
            AppSettings::setInstance(context.settings);
            context.settings->loadAppSettings(context.preferences);
        },
        [](const QString &error) { writeConsoleLine(QStringLiteral("Failed to init preferences. ") + error); }));

    // Both logging steps are guarded inside: each failure is written, reported, and start-up goes on.
    sequence.append(step(QStringLiteral("application database and logs"), false, [&context] {
        startAppLogging(appSupportFolder(), context.settings && context.settings->debugLogsEnabled());
    }));

    sequence.append(step(
        QStringLiteral("secure storage test"), true,
        [&context] {
            if (SecureSettingsStore::secureStorageSelfTest()) {
                instanceLog().info(QStringLiteral("Secure storage available"));
            } else {
                context.settings->setUseSecureStorage(false);
                instanceLog().warning(QStringLiteral("Secure storage not available"));
            }
        },
        [](const QString &error) {
            instanceLog().severe(QStringLiteral("Failed to testIfSecureStorageIsAvailable. ") + error);
        }));

    sequence.append(step(
        QStringLiteral("sensitive settings"), true,
        [&context] { awaitFuture(context.settings->loadEncryptedSettings()); },
        [](const QString &error) {
            const QString text = QStringLiteral("Failed to init encrypted preferences. ") + error;
            instanceLog().severe(text);
            writeConsoleLine(text);
        }));

    sequence.append(step(QStringLiteral("app version"), false, [&context] {
        context.appVersion = appVersion();
        writeConsoleLine(QStringLiteral("App version: ") + *context.appVersion);
        HttpClient::setDefaultUserAgent(clientIdentityString().toUtf8());
    }));

    // A stored authority that no longer loads must not stop every later start: the step fails,
    // is logged, and start-up goes on with the built-in roots.
    sequence.append(step(
        QStringLiteral("certificate authority"), true,
        [&context] {
            const auto pem = context.settings->customSSLCertificateAuthority();
            if (pem && !pem->isEmpty())
                TrustedCaContext::install(std::make_shared<TrustedCaContext>(*pem));
        },
        [](const QString &error) {
            const QString text = QStringLiteral("Failed to load the custom certificate authority. ") + error;
            instanceLog().severe(text);
            writeConsoleLine(text);
        }));

    sequence.append(step(QStringLiteral("app config"), false, [&context] {
        fillBootstrapConfig(context.bootstrapConfig);
        writeConsoleLine(QStringLiteral("App config initialized"));
    }));

    sequence.append(step(QStringLiteral("translations"), false, [&context] {
        writeConsoleLine(QStringLiteral("preFutureInit()"));
        TranslationLoader::instance().load(context.preferences.get());
        writeConsoleLine(QStringLiteral("postFutureInit()"));
    }));

    sequence.append(step(QStringLiteral("app directories"), false, [] { prepareAppDirectories(); }));

    sequence.append(step(QStringLiteral("root screen"), false, [&context] {
        applyTheme(context.settings->themeMode());
        context.rootWindow = std::make_unique<RootWindow>();
        context.rootWindow->show();
    }));

    return sequence;
}

} // namespace halvane
