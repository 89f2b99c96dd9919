#pragma once
// The text index verbs of qnview-capture's command line: --index reads every capture of a store not read
// yet, --search prints the lines found.
#include <QString>
#include <cstdio>

namespace capture {

// Recognises every capture of `storeFolder` not yet in its index, oldest first, with progress on `err`
// ("k of N, r captures/s, m:ss left"). Stopped and started again, it goes on where it stopped. Returns the
// exit status: 0 when done, 1 when the folder is no store, the index or the recogniser cannot be used, or
// some captures could not be indexed. A damaged index is made again from what it holds.
int RunIndexVerb(const QString& storeFolder, const QString& languages, std::FILE* err);

// Prints every line and window title of the index holding the words of `typed`, newest first, one a line:
// path TAB yyyy-MM-dd HH:MM:SS TAB "text" or "title" (what matched) TAB the line or the title (the lines
// holding the words, joined by " … ", where they were on several), its controls escaped. Returns 0
// with hits, 1 without (saying so on `err`, with the nearest spelling the index holds where there is one),
// 2 when nothing was typed to look for, or there is no index to search or it is damaged.
int RunSearchVerb(const QString& storeFolder, const QString& typed, std::FILE* out, std::FILE* err);

} // namespace capture
