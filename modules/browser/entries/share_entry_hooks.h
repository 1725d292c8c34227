#pragma once

#include "profiles/storage_profile.h"
#include "storage/share_entries_database.h"

namespace halvane {

// How the items of a received share are completed in the profile of that share: names decrypted
// with the link's key (the "share_id" under a V2 share key), types from the extension, and the
// folders above each item. The name cipher is built on the first worker call and shared.
ShareEntryHooks shareEntryHooks(const StorageProfile &profile);

} // namespace halvane
