#pragma once
// Where an export goes: what may stand at its target, and the partial file or folder it is written into
// beside the target (".<name>.XXXXXX", locked while it is written) before it is renamed into place.
// Only a file (or a link to one, whose file is then replaced and the link kept) is replaced by a video, only
// an empty folder by pictures: a device, a pipe, a folder or a link to nothing is refused and left as it is.
// A replaced file keeps its permissions; a new one is the owner's only.
#include <QString>

namespace stretchexport {

enum class Form { Video, PictureFolder };

// Why `target` cannot be written as an export of `form`, for the person: it lies in the store (or is it),
// its folder is missing, it names a folder, or what stands there may not be replaced (see above). Empty when
// it can. Paths are compared with links resolved.
QString TargetProblem(const QString& storeFolder, const QString& target, Form form = Form::Video);

// True when a video (or picture) written to `target` replaces a file there.
bool ReplacesFile(const QString& target);

// Why what stands at `target` may not be replaced by an export of `form` (a device, a pipe, a folder for a
// video, a file or a folder holding files for pictures, a link to nothing); empty when it may.
QString StandingProblem(const QString& target, Form form);

// Where a video for `target` goes: the target, or the file a link there points to.
QString PlaceOf(const QString& target);

// A partial file or folder being written beside its target, owner-only, locked while this object lives (a
// lock that can be taken marks one left by an export that was killed); removed unless kept.
class Partial {
public:
    // In `folder`, named for `targetName` (cut at a character so that the name fits the file system's limit).
    Partial(const QString& folder, const QString& targetName, bool asFolder);
    ~Partial();
    Partial(const Partial&) = delete;
    Partial& operator=(const Partial&) = delete;

    bool made() const { return !path_.isEmpty(); }
    QString path() const { return path_; }
    QString error() const { return error_; } // why it could not be made
    int fd() const { return fd_; }
    void kept() { path_.clear(); }

private:
    bool folder_;
    int fd_ = -1;
    QString path_, error_;
};

// Removes what exports to `folder`/`targetName` that were killed left behind: partial files and folders of
// that name only, owned by this user, and only those no export is writing now.
void RemoveLeftPartials(const QString& folder, const QString& targetName);

// Puts the finished `part` in place of `target` (rename(2) replaces a file, or an empty folder), when what
// stands there may still be replaced; a replaced file's permissions (and, where this user may give them, its
// owner and group) carry over, never set-id bits. Why it could not, for the person; empty when done.
QString MoveIntoPlace(Partial& part, const QString& target, Form form);

} // namespace stretchexport
