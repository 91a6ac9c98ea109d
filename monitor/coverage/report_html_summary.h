// What a reader of the HTML report needs right under the verdict's banner, before any table: why
// the run failed, most basic first (the run's own problems, then the profile's modules, the
// values not seen, the output-test steps not confirmed), or briefly that it passed; then which
// unit was tested against which profile.
#pragma once

#include <string>

#include "monitor/coverage/session_report.h"

std::string verdictSummaryHtml(const SessionReport& report);
