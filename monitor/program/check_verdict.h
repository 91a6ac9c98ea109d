// The coverage check's state and verdict for a session, with or without its profile.
#pragma once

#include <string>
#include <vector>

#include "monitor/profile/profile_check.h"
#include "monitor/program/monitor_session.h"

// The profile's items as the registry stands now; empty without a profile.
std::vector<ProfileItem> sessionProfileItems(const MonitorSession& session);

// The check is over and passed: every required item met. The live watch stops on it; the
// verdict at the end is read from the run's record (verdict_text.h).
bool checkComplete(const MonitorSession& session);
