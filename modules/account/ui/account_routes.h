#pragma once

namespace halvane {

class AccountServices;
class ProfileController;
class RouteTable;
struct AppServices;

// Makes the account services over the app's profile controller and starts the auth set-up
// without waiting for it; once, at start-up, after the stored profiles are loaded. The services
// live as long as the application object.
AccountServices &installAccountServices(ProfileController &profiles);

// "/login", "/register", "/forgot", "/password-change" and "/mfa/verify", the hosted account's
// "/s3keys", "/sessions" and "/manage-accounts", the "halvane://" link handler and the shell's
// profile-removal hook.
void registerAccountRoutes(RouteTable &table, const AppServices &services);

} // namespace halvane
