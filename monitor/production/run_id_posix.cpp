// The random bytes from the kernel's source (getrandom(2) reads the same pool as /dev/urandom,
// without a file that could be missing in a chroot).
#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "monitor/production/run_id.h"

bool newRunId(std::string& id, std::string& error) {
    unsigned char bytes[16];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error = std::string("cannot draw a run id from the system's random source: ") +
                    std::strerror(errno);
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    id = runIdHex(bytes);
    return true;
}
