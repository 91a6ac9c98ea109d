// Whether a session's coverage check is over while it runs, with or without its profile.
#pragma once

#include "monitor/program/monitor_session.h"

// The check is over and passed: every required item met. The live watch stops on it; the
// verdict at the end is read from the run's record (verdict_text.h).
bool checkComplete(const MonitorSession& session);
