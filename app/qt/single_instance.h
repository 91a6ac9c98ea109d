// Qt: one copy of the tool per user and login. The first copy holds a lock file and answers on a
// local socket beside it, in a folder only this user can write (the runtime folder, or one of the
// tool's own: instance_folder.h); a later start finds it there and asks it to come forward. A copy
// of this user's that holds the lock but does not answer is named on standard error and in a
// message box, so that a start never ends without a word. A lock this user's copy did not make
// (another user's file, or held by another user's process) never stops a start: the start runs
// without the guard and says so.
#pragma once

#include <QLockFile>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;

class SingleInstance {
  public:
    // onRaise runs in the first copy when a later start asks it to come forward.
    explicit SingleInstance(std::function<void()> onRaise);
    ~SingleInstance();

    // true when another copy of the tool already runs for this user (never without a guard).
    bool otherCopyRuns();
    // Asks the running copy to restore and raise its window (waits about a second for it).
    void askToRaise();
    const QString& lockPath() const { return lockPath_; }
    const QString& socketPath() const { return socketPath_; }

  private:
    void claim();

    std::function<void()> onRaise_;
    QString lockPath_;
    QString socketPath_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
    bool claimed_ = false;
    bool first_ = false;
    bool toldUnreachable_ = false;
};
