// A production run's steps around the watch: the profile and the unit serial before any port is
// opened, the production record in the report, and the report files and the JUnit file (claimed
// before the run) at the end.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>

#include "monitor/coverage/session_report.h"
#include "monitor/production/claimed_file.h"
#include "monitor/production/production_options.h"
#include "monitor/production/report_folder.h"
#include "monitor/profile/panel_profile.h"
#include "protocol/module_registry.h"

// The files a production run writes its record to, claimed before any port is opened (the
// monitor claims them with the rest of its run's files).
struct ProductionFiles {
    ReplacedFile reportJson;  // --report: the JSON and the page beside it
    ReplacedFile reportHtml;
    ReportFolderClaim folder;  // --report-dir
    bool inFolder = false;
    ReplacedFile junit;  // --junit
};

// Loads the profile (when one is named) and, with --ask-unit, reads the unit serial into
// options.unit. false with a one-line error (a bad profile, no serial).
bool prepareProductionRun(ProductionOptions& options, PanelProfile& profile, std::string& error);

// Reads one line from in as the unit serial: a prompt on standard error when in is a terminal;
// an empty line, end of input or a line of more than 1024 bytes is an error.
bool askUnitSerial(std::FILE* in, std::string& unit, std::string& error);

// Unit, operator, station, tool version, end time and, with a profile (null without one), its
// items as the registry stands now into the report.
void addProductionRecord(SessionReport& report, const ProductionOptions& options,
                         const PanelProfile* profile, const ModuleRegistry& registry);

// Writes the report (--report, --report-dir: the attempt numbered when the files were claimed)
// and the JUnit file through the files claimed for them. false with a one-line error.
bool writeProductionFiles(SessionReport report, ProductionFiles& files, std::string& error);
