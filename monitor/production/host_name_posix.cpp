// The host name from gethostname().
#include "monitor/production/host_name.h"

#include <unistd.h>

#include <climits>

std::string hostName() {
#ifdef HOST_NAME_MAX
    char name[HOST_NAME_MAX + 1] = {};
#else
    char name[256] = {};
#endif
    // A name that does not fit may come back cut off and without its terminator.
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') {
        return "localhost";
    }
    return name;
}
