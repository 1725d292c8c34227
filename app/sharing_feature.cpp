/*
 * Makes the share link services and connects them with the delayed jobs, the connection settings
 * and the listing pages. The services read the current profile through callbacks, so a profile
 * switch needs no rebuild. Routes are registered separately, over the services stored in the
 * context.
 */
#include "sharing_feature.h"

#include "app_context.h"

#include "account/account_services.h"
#include "account/hosted_service_config.h"
#include "core/startup/delayed_jobs.h"
#include "profiles/profile_controller.h"
#include "profiles/profile_state.h"
#include "s3/checks/bucket_cors.h"
#include "sharing/sharing_services.h"
#include "sharing/ui/custom_share_domain_dialog.h"
#include "sharing/ui/share_ui_actions.h"
#include "sharing/ui/sharing_routes.h"
#include "shell/filebrowser/ui/file_browser_page.h"
#include "shell/filebrowser/ui/file_browser_routes.h"
#include "shell/ui/routing/route_table.h"

namespace halvane {

std::unique_ptr<SharingServices> makeSharingServices(AppContext &context)
{
    const HostedServiceConfig hosted = hostedServiceConfig();
    SharingConfig config;
    config.webAppOrigin = QString::fromLatin1(kWebAppOrigin);
    config.apiOrigin = hosted.hostedApiOrigin;
    config.hostedStorageEndpoint = hosted.hostedStorageEndpoint;
    config.takedownPageUrl = config.webAppOrigin + QStringLiteral("/takedown");
    config.supportPageUrl = config.webAppOrigin + QStringLiteral("/support");
    // Services and jobs refer to each other: the services ask for a re-wrap to be scheduled, and
    // the job then calls back into them. Without delayed jobs neither direction is set up, and a
    // request does nothing.
    DelayedJobs *jobs = context.delayedJobs.get();
    auto sharing = std::make_unique<SharingServices>(
        config,
        [] {
            // Read at each call, so the token belongs to the profile current at that moment; no
            // profile and no token both give an empty optional.
            const auto profile = ProfileState::instance().current();
            return profile ? profile->supabaseAccessToken : std::nullopt;
        },
        [] { return ProfileState::instance().current(); },
        [jobs] {
            if (jobs)
                jobs->scheduleShareKeyRewrap();
        });
    if (jobs)
        jobs->setShareKeyRewrapJob([services = sharing.get()] { (void)services->runShareKeyRewrap(); });
    SharingServices *services = sharing.get();
    // The connection's settings offer the share links' domain too, with the same dialog.
    context.services.editCustomShareDomain
        = [profiles = context.profiles.get()](QWidget *parent, const StorageProfile &profile) {
              auto *dialog = new CustomShareDomainDialog(profile, profiles, parent);
              // The dialog frees itself when closed, and open() returns at once, so no pointer to
              // it is kept.
              dialog->setAttribute(Qt::WA_DeleteOnClose);
              dialog->open();
          };
    // The page action holds a plain pointer to the services, so the returned object has to stay
    // alive as long as pages can call it.
    context.listingPages.reportSharedContent = [services](QWidget *page, const ListingPageSource &source) {
        reportSharedContent(*services, page, source.shareRef);
    };
    return sharing;
}

SharingRouteDeps sharingRouteDeps(AppContext &context)
{
    SharingRouteDeps deps;
    const auto makePage = fileBrowserPageMaker(context.services);
    deps.browserPage
        = [makePage](std::shared_ptr<ListingPageSource> source, const RouteMatch &match) -> QWidget * {
        return makePage(std::move(source), match);
    };
    // Opening a share makes its profile the app's current one, which the callbacks of
    // makeSharingServices then read.
    deps.useShareProfile
        = [](const StorageProfile &profile) { ProfileState::instance().setCurrent(profile); };
    return deps;
}

void registerSharingFeature(RouteTable &table, AppContext &context)
{
    // Without the services no share route is registered, so the table stays as it was.
    if (context.sharing)
        registerSharingRoutes(table, *context.sharing, sharingRouteDeps(context));
}

} // namespace halvane
