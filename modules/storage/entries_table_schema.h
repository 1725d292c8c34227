#pragma once

#include "storage/database_worker.h"

namespace halvane {

// A per-profile "entries" table: made by its create statement, and given the etag column when it
// comes from version 1.
DatabaseSchema entriesTableSchema(int version, const char *createStatement);

} // namespace halvane
