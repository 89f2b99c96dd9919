#pragma once
#include <QString>

// Moves the file or folder `path` to the user's desktop trash (the freedesktop.org trash that file managers
// show), never deleting it. The user's data folder is made when it is missing, since without it no trash can
// be set up. Returns false, with `path` where it was, when the move could not be made.
bool MoveToDesktopTrash(const QString& path);
