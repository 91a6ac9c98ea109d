// The random bytes from the system's preferred generator (BCryptGenRandom).
#include <windows.h>

#include <bcrypt.h>

#include "monitor/production/run_id.h"

bool newRunId(std::string& id, std::string& error) {
    unsigned char bytes[16];
    // A null algorithm handle with BCRYPT_USE_SYSTEM_PREFERRED_RNG draws from the system's
    // generator.
    const NTSTATUS status =
        BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    // Negative NTSTATUS values are failures, and id is set only on success.
    if (status < 0) {
        error = "cannot draw a run id from the system's random source (BCryptGenRandom failed)";
        return false;
    }
    id = runIdHex(bytes);
    return true;
}
