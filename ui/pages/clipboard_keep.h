#pragma once
// Putting data on the clipboard so that it is freed on every platform.
//
// The clipboard owns what it is given, but Qt's Wayland clipboard before 6.5 never frees it: there, the data
// is made a child of a keeper object, which frees it with its next copy (once the clipboard no longer holds
// it) or when the keeper goes. A Qt that frees it itself takes it out of the keeper's children as it does.
// A Wayland selection ends with the program that offers it (a clipboard manager took its copy when it was
// offered), so a keeper takes back what it still holds before it goes: Release().
class QMimeData;
class QObject;
class QString;

namespace clipboard {

// Puts `data` on the clipboard; on Wayland `keeper` holds it.
void Put(QMimeData* data, QObject* keeper);
// Puts plain `text` on the clipboard, as QClipboard::setText does; on Wayland `keeper` holds its data.
void PutText(const QString& text, QObject* keeper);
// For `keeper`'s destructor: on Wayland, clears the clipboard when it still shows data `keeper` holds.
void Release(QObject* keeper);

} // namespace clipboard
