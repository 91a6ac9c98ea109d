// The pty or serial device the simulator talks through.
#include "tools/panel-sim/pty_endpoint.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace panelsim {

namespace {

// errno is read when this is called, so it must come before any other call that can change errno.
// The callers build the message before ::close(fd) for that reason.
std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// VMIN and VTIME at 0 make read() return at once with whatever is there. CLOCAL makes the modem
// lines ignored, and clearing CRTSCTS and IXON/IXOFF turns off both kinds of flow control. With
// setSpeed false the line speed is left unchanged.
bool makeRaw(int fd, speed_t speed, bool setSpeed) {
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) {
        return false;
    }
    ::cfmakeraw(&settings);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (setSpeed &&
        (::cfsetispeed(&settings, speed) != 0 || ::cfsetospeed(&settings, speed) != 0)) {
        return false;
    }
    return ::tcsetattr(fd, TCSANOW, &settings) == 0;
}

}  // namespace

Endpoint::~Endpoint() {
    close();
}

// fd_ and isPty_ are set only at the end, so they stay unchanged on any failure. Every failure
// path closes the new master.
bool Endpoint::openPty(std::string& error) {
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (fd < 0) {
        error = systemError("posix_openpt");
        return false;
    }
    const char* slave = nullptr;
    if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0 || (slave = ::ptsname(fd)) == nullptr) {
        error = systemError("pty set-up");
        ::close(fd);
        return false;
    }
    // The name is copied into path_ at once, because ptsname returns a buffer that a later call
    // may overwrite.
    path_ = slave;
    if (!makeRaw(fd, B38400, false)) {
        error = systemError("raw mode of the pty");
        ::close(fd);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // The master is made non-blocking, and FD_CLOEXEC keeps child processes from inheriting it.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 ||
        ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
        error = systemError("pty flags");
        ::close(fd);
        return false;
    }
    // A slave side that was never opened gives the master no hangup, so a tool holding the port
    // open could not be told from nobody. One open and close here makes the master report
    // POLLHUP from the start until a tool opens the slave.
    const int slaveFd = ::open(slave, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slaveFd < 0) {
        error = systemError(path_);
        ::close(fd);
        return false;
    }
    ::close(slaveFd);
    fd_ = fd;
    isPty_ = true;
    return true;
}

// Opening with O_NONBLOCK keeps open() from waiting on the modem lines. TIOCEXCL then makes other
// opens of the device fail while this one is held.
bool Endpoint::openDevice(const std::string& path, int baud, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = systemError(path);
        return false;
    }
    if (!::isatty(fd)) {
        error = path + ": not a serial device";
        ::close(fd);
        return false;
    }
    if (::ioctl(fd, TIOCEXCL) != 0) {
        error = systemError(path + ": exclusive access");
        ::close(fd);
        return false;
    }
    if (!makeRaw(fd, baud == 9600 ? B9600 : B38400, true)) {
        error = systemError(path + ": line settings");
        ::close(fd);
        return false;
    }
    ::tcflush(fd, TCIOFLUSH);
    fd_ = fd;
    isPty_ = false;
    path_ = path;
    return true;
}

// lstat looks at the link itself, not its target, so a dangling symbolic link is also replaced.
bool Endpoint::makeLink(const std::string& linkPath, std::string& error) {
    struct stat info {};
    if (::lstat(linkPath.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
        error = linkPath + ": exists and is not a symbolic link; not replacing it";
        return false;
    }
    // Made beside it and renamed over it, so the link is never missing or half made.
    const std::string temporary = linkPath + ".zr8-panel-sim." + std::to_string(::getpid());
    ::unlink(temporary.c_str());
    if (::symlink(path_.c_str(), temporary.c_str()) != 0) {
        error = systemError(linkPath);
        return false;
    }
    // rename replaces an existing link in one step, so readers see either the old link or the new
    // one.
    if (::rename(temporary.c_str(), linkPath.c_str()) != 0) {
        error = systemError(linkPath);
        ::unlink(temporary.c_str());
        return false;
    }
    linkPath_ = linkPath;
    return true;
}

// readlink does not NUL-terminate its result, so the returned length builds the string. A link
// that now points elsewhere is left alone. linkPath_ is cleared either way, so a second call does
// nothing.
void Endpoint::removeLink() {
    if (linkPath_.empty()) {
        return;
    }
    char target[PATH_MAX];
    const ssize_t length = ::readlink(linkPath_.c_str(), target, sizeof target - 1);
    if (length >= 0 && path_ == std::string(target, static_cast<std::size_t>(length))) {
        ::unlink(linkPath_.c_str());
    }
    linkPath_.clear();
}

// The link is removed before the descriptor is closed. A second call does nothing, since fd_ is -1
// and linkPath_ is empty.
void Endpoint::close() {
    removeLink();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace panelsim
