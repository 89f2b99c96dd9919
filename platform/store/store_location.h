#pragma once
// The store location rule (core/store_location.h) applied to this process: its command line's --store,
// its executable's folder and the environment.
#include <QString>

// The store folder with its trailing '/'. `storeOption` is the folder given with --store, or empty.
// Needs the application object (for the executable's folder).
QString StoreFolder(const QString& storeOption);

// Why the folder given with --store cannot be read as a store, or an empty string when it can. Only the
// viewer asks: the capture service creates its store when it first writes.
QString StoreOptionProblem(const QString& storeOption);
