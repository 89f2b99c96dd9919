#pragma once
// SingleInstance: the one-instance guard. An exclusive, non-blocking flock on "KorvexQnView.lock" in the
// user's runtime folder, held until the process ends; the kernel frees it however the process ends
// (kill -9 included), so a stale lock file never keeps the next instance out.
#include <QString>

// The user's runtime folder: $XDG_RUNTIME_DIR, or Qt's private 0700 fallback when it is unset.
QString RuntimeFolder();

class SingleInstance {
public:
    static constexpr const char* LockName = "KorvexQnView.lock";

    // Takes the lock in `folder` if no other process holds it.
    explicit SingleInstance(const QString& folder = RuntimeFolder());
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when another process holds the lock. A lock file that cannot be created or locked for any
    // other reason goes undetected: this instance then runs as usual.
    bool anotherInstanceRuns() const { return anotherRuns_; }

private:
    int fd_ = -1;
    bool anotherRuns_ = false;
};
