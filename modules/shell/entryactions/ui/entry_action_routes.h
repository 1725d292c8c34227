#pragma once

#include "browser/file_entry.h"

namespace halvane {

class FileBrowserPage;
class RouteTable;
struct AppServices;

// The action sheet of a listing page's entries (a row's "more" button, the selection's "Actions").
void showPageEntryActions(FileBrowserPage &page, const FileEntryList &entries);

// "/file-browser" (the local path picker) and "/versions/:id".
void registerEntryActionRoutes(RouteTable &table, const AppServices &services);

} // namespace halvane
