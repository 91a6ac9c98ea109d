// The live check with or without a profile.
#include "monitor/program/check_verdict.h"

#include "monitor/coverage/profile_verdict.h"
#include "protocol/module_registry.h"

bool checkComplete(const MonitorSession& session) {
    // Without a profile the coverage decides alone; with one, the profile is checked against the
    // module registry on each call.
    if (session.profile() == nullptr) {
        return session.coverage().complete();
    }
    return profileCheckComplete(session.coverage(),
                                checkProfile(*session.profile(), moduleRegistry()));
}
