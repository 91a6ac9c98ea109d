// Qt: the single-instance guard over a lock file and a local socket.
#include "app/qt/single_instance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/qt/instance_folder.h"

namespace {

void tell(const std::string& lines) {
    std::size_t at = 0;
    while (at < lines.size()) {
        const std::size_t end = lines.find('\n', at);
        std::fprintf(stderr, "zr8-test-tool: %s\n", lines.substr(at, end - at).c_str());
        at = end == std::string::npos ? lines.size() : end + 1;
    }
}

// Why the lock file at path is not one this user's copy made (empty when it is, or when there
// is none yet): only a regular file of this user's counts.
std::string whyNotOurLock(const QString& path) {
    struct stat about {};
    if (::lstat(QFile::encodeName(path).constData(), &about) != 0) {
        return {};
    }
    if (!S_ISREG(about.st_mode)) {
        return "it is not a regular file";
    }
    if (about.st_uid != ::getuid()) {
        return "it belongs to user " + std::to_string(about.st_uid);
    }
    return {};
}

// Whether process pid runs as another user (it cannot then be this user's copy of the tool).
bool runsAsAnotherUser(qint64 pid) {
    struct stat about {};
    const std::string proc = "/proc/" + std::to_string(pid);
    return pid > 0 && ::stat(proc.c_str(), &about) == 0 && about.st_uid != ::getuid();
}

}  // namespace

SingleInstance::SingleInstance(std::function<void()> onRaise) : onRaise_(std::move(onRaise)) {
    // Where several starts of this user meet: the user's runtime folder (one per login) or a
    // private folder of the tool's own in the temporary folder; never the shared folder itself.
    const InstanceFolder folder =
        chooseInstanceFolder(std::getenv("XDG_RUNTIME_DIR"),
                             QFile::encodeName(QDir::tempPath()).toStdString(), ::getuid());
    tell(folder.notes);
    if (folder.path.empty()) {
        return;  // unguarded: every start runs
    }
    const QString base =
        QFile::decodeName(folder.path.c_str()) +
        QStringLiteral("/zr8-test-tool-%1").arg(static_cast<qulonglong>(::getuid()));
    lockPath_ = base + QStringLiteral(".lock");
    socketPath_ = base + QStringLiteral(".socket");
}

SingleInstance::~SingleInstance() {
    if (server_ != nullptr) {
        server_->close();
    }
}

void SingleInstance::claim() {
    if (claimed_) {
        return;
    }
    claimed_ = true;
    first_ = true;  // unless a copy of this user's holds the lock, this start runs
    if (lockPath_.isEmpty()) {
        return;
    }
    // A lock this user's copy did not make never stops a start.
    const std::string foreign = whyNotOurLock(lockPath_);
    if (!foreign.empty()) {
        tell(qPrintable(lockPath_) + std::string(" is not this user's lock: ") + foreign +
             "; starting without the single-copy guard");
        return;
    }
    lock_ = std::make_unique<QLockFile>(lockPath_);
    lock_->setStaleLockTime(0);  // a lock whose holder died is taken over at once
    if (!lock_->tryLock(0)) {
        if (lock_->error() != QLockFile::LockFailedError) {
            tell("cannot take the lock " + std::string(qPrintable(lockPath_)) +
                 "; starting without the single-copy guard");
            return;
        }
        qint64 holder = 0;
        QString host;
        QString application;
        if (lock_->getLockInfo(&holder, &host, &application) && runsAsAnotherUser(holder)) {
            tell(qPrintable(lockPath_) + std::string(" is held by process ") +
                 std::to_string(holder) +
                 " of another user, not a copy of this user's; starting without the single-copy "
                 "guard");
            return;
        }
        first_ = false;
        return;
    }
    QLocalServer::removeServer(socketPath_);  // left behind by a copy that crashed
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(server_.get(), &QLocalServer::newConnection, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                if (socket->readAll().contains("raise")) {
                    std::fprintf(stderr, "zr8-test-tool: brought forward by another start\n");
                    onRaise_();
                }
            });
        }
    });
    server_->listen(socketPath_);
}

bool SingleInstance::otherCopyRuns() {
    claim();
    return !first_;
}

void SingleInstance::askToRaise() {
    // The first copy may still be starting its server: try for a moment.
    for (int attempt = 0; attempt < 10; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(socketPath_);
        if (socket.waitForConnected(100)) {
            socket.write("raise\n");
            socket.waitForBytesWritten(500);
            socket.disconnectFromServer();
            return;
        }
        ::usleep(50 * 1000);
    }
    if (toldUnreachable_) {
        return;
    }
    toldUnreachable_ = true;
    // A copy holds the lock but does not answer (it hangs, or it is not this tool): say so
    // rather than end without a word.
    qint64 holder = 0;
    QString host;
    QString application;
    if (lock_ == nullptr || !lock_->getLockInfo(&holder, &host, &application)) {
        holder = 0;
    }
    const QString process =
        holder > 0 ? QStringLiteral("process %1").arg(holder) : QStringLiteral("unknown process");
    std::fprintf(stderr,
                 "zr8-test-tool: another copy (%s) holds %s but does not answer; end it "
                 "and start again\n",
                 qPrintable(process), qPrintable(lockPath_));
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        return;  // nobody could close a box that nobody sees
    }
    QMessageBox::warning(nullptr, QStringLiteral("ORVAN ZR8 Test Tool"),
                         QStringLiteral("Another copy of the tool (%1) is running but does not "
                                        "answer.\n\nEnd that copy, then start the tool again.")
                             .arg(process));
}
