#pragma once
// Files and folders of screen logs that only their owner may read: folders 0700 and files 0600 from the
// moment they are created, whatever the umask, for the store, the text index, the thumbnail cache and the
// programs' settings. Modes found on existing files are never loosened.
#include <QString>
#include <string>

class QSettings;

namespace privatefiles {

inline constexpr unsigned FolderMode = 0700;
inline constexpr unsigned FileMode = 0600;

// Creates `path` and any missing folder above it as FolderMode; folders already there stay as they are.
// Returns 0 or the errno value of the first folder that could not be made.
int MakeFolders(const std::string& path);

// Opens `path` as open(2) does with O_CREAT, a file it creates getting FileMode whatever the umask.
// Returns the descriptor or -1 with errno set.
int CreateFile(const std::string& path, int flags);

// Creates `path` empty as FileMode when it is missing; an existing file of this user that others may
// read or write keeps only its owner's permissions. False when it can be neither made nor narrowed.
bool KeepFilePrivate(const std::string& path);

// The settings file of `settings` and the folder it is in, created owner-only before the first write (the
// settings library keeps the mode of the file it replaces), and an existing file narrowed to its owner.
void KeepSettingsPrivate(const QSettings& settings);

// Why the store folder `path` is not this user's own and is to be left exactly as it is: it belongs to
// another user, it is sticky (a shared folder such as /tmp), or it is open to others and holds another
// user's files or folders. An empty string when it is this user's own, or missing (it is then made as
// FolderMode).
QString StoreFolderRefusal(const QString& path);

// When the folder `path` is this user's own (StoreFolderRefusal is empty) and open to others (any group
// or other permission), closes it to its owner with one chmod and gives a sentence saying so; otherwise
// (or when it is missing) an empty string. A refused folder is never changed.
QString CloseFolderToOthers(const QString& path);

} // namespace privatefiles
