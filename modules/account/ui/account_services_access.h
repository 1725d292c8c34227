#pragma once

namespace halvane {

class AccountServices;

// The account services the routes use: the ones start-up installed, else made on first use over
// a profile controller of their own (the screenshot tool).
AccountServices &accountServices();

} // namespace halvane
