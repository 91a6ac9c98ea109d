// zr8-results: every station's runs in one store, and the questions a quality engineer asks of
// them (a unit's history, yield, the failures that come most).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "results/dashboard/dashboard_command.h"
#include "results/dashboard/dashboard_page.h"
#include "results/import_batch.h"
#include "results/report_feed.h"
#include "results/report_record.h"
#include "results/results_store.h"
#include "results/run_text.h"
#include "results/spool.h"
#include "text/command_line.h"
#include "text/user_text.h"
#include "tools/zr8-results/result_table.h"
#include "zr8_version.h"

namespace {

// Exit statuses.
constexpr int kDone = 0;
constexpr int kFound = 1;  // the query found a problem, or data was damaged
constexpr int kUsage = 2;  // bad command line, or the store cannot be used

void printUsage() {
    std::fputs(
        "Usage: zr8-results [--results URL] COMMAND [OPTIONS]\n"
        "\n"
        "Every end-of-line station's runs in one store, and what they say.\n"
        "\n"
        "Commands:\n"
        "  import DIR...      store every JSON report in the folders (not their subfolders,\n"
        "                     never through a link); a report stored before is not stored\n"
        "                     again; a damaged report is named and passed over\n"
        "  history UNIT       every attempt of a unit: verdict, station, operator, start and\n"
        "                     the items it failed\n"
        "  yield              per key: units tested, passed on attempt 1 (first-pass yield),\n"
        "                     passed in the end (final yield), retests\n"
        "  failures           the items and modules that fail most, with their share of the\n"
        "                     failing runs and the cumulative share (a Pareto)\n"
        "  sync               store the records that waited in the spool\n"
        "  dashboard          one self-contained HTML page (--out FILE.html; no script, nothing\n"
        "                     fetched): first-pass and final yield per day, the failure Pareto,\n"
        "                     retests per station, the last failing runs\n"
        "\n"
        "Options:\n"
        "  --results URL      the store: a file (or sqlite:FILE), made when missing, or\n"
        "                     postgresql://USER@HOST/DB (libpq's URI; PGHOST, PGPASSWORD, ...\n"
        "                     apply); default: the environment variable ZR8_RESULTS\n"
        "  --since DATE       yield, failures, dashboard: runs started on DATE (YYYY-MM-DD, UTC)\n"
        "                     or later\n"
        "  --until DATE       yield, failures, dashboard: runs started on DATE or earlier\n"
        "  --by KEY           yield: day (default), week (from Monday), station, operator or\n"
        "                     profile; a unit counts under its first run ever\n"
        "  --top N            failures: the N items that fail most (default 10)\n"
        "  --results-spool DIR  sync: the spool folder (default $XDG_STATE_HOME/zr8/spool,\n"
        "                     else ~/.local/state/zr8/spool)\n"
        "  --out FILE.html    dashboard: the page's file (replaced whole; never through a link)\n"
        "  --csv              print CSV (RFC 4180) instead of a table\n"
        "  --json             print one JSON document instead of a table\n"
        "  --help             print this help and exit\n"
        "  --version          print the version and exit\n"
        "\n"
        "An option's value may also follow an equals sign (--top=5); -- ends the options, so\n"
        "that a unit or folder named with a leading - can follow it.\n"
        "\n"
        "Times are UTC. Exit status: 0 done, 1 a query found a problem (history: no run of the\n"
        "unit) or a report was damaged (import, sync), 2 bad command line or the store cannot\n"
        "be used (missing for a query, not reachable, damaged, or newer than this program) or\n"
        "the dashboard's page cannot be written. Only import, sync and a station's run make a\n"
        "SQLite store that is not there.\n",
        stdout);
}

// Holds what readArguments takes from the command line. byGiven and topGiven record whether --by
// and --top were written at all, because their defaults, day and 10, cannot tell an explicit value
// from an absent option. readArguments uses these flags to refuse the options for other commands.
struct Arguments {
    std::string url;
    std::string command;
    std::vector<std::string> operands;
    std::string since;
    std::string until;
    YieldGrouping by = YieldGrouping::Day;
    bool byGiven = false;
    int top = 10;
    bool topGiven = false;
    std::string spool;
    std::string out;
    OutputForm form = OutputForm::Table;
};

// usageError adds the pointer to --help, and storeError leaves it out because the help does not
// solve a store problem; both give status 2.
int usageError(const std::string& message) {
    std::fprintf(stderr, "zr8-results: %s (see --help)\n", message.c_str());
    return kUsage;
}

int storeError(const std::string& message) {
    std::fprintf(stderr, "zr8-results: %s\n", message.c_str());
    return kUsage;
}

// -1 when the arguments are usable, else the exit status (help and version included).
int readArguments(int argc, char** argv, Arguments& arguments) {
    // The middle field marks the options that take a value, given either as the next argument or
    // after an equals sign.
    static const std::vector<OptionRule> rules = {
        {"--help", false, 'h'}, {"--version", false, 0},      {"--results", true, 0},
        {"--since", true, 0},   {"--until", true, 0},         {"--by", true, 0},
        {"--top", true, 0},     {"--results-spool", true, 0}, {"--csv", false, 0},
        {"--json", false, 0},   {"--out", true, 0},
    };
    CommandLine line;
    std::string error;
    if (!parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), rules, line, error)) {
        return usageError(error);
    }
    // ZR8_RESULTS is read first so that a --results anywhere on the line overrides it. An unset
    // variable leaves the URL empty, and an empty URL is refused at the end.
    const char* environment = std::getenv("ZR8_RESULTS");
    arguments.url = environment != nullptr ? environment : "";
    bool csv = false;
    bool json = false;
    // Options are handled in the order they were given. The first --help or --version returns at
    // once, so an invalid value written before it is reported instead. A repeated option keeps its
    // last value.
    for (const GivenOption& option : line.options) {
        const std::string& name = option.name;
        if (name == "--help") {
            printUsage();
            return kDone;
        }
        if (name == "--version") {
            std::puts("zr8-results " ZR8_VERSION);
            return kDone;
        }
        if (name == "--results") {
            arguments.url = option.value;
        } else if (name == "--since" || name == "--until") {
            if (!isDate(option.value)) {
                return usageError(name + " takes a date YYYY-MM-DD, not \"" + option.value + "\"");
            }
            (name == "--since" ? arguments.since : arguments.until) = option.value;
        } else if (name == "--by") {
            // arguments.by keeps its Day default until one of these names matches the value
            // exactly; any other value, including an empty one, is refused.
            static const std::pair<const char*, YieldGrouping> kKeys[] = {
                {"day", YieldGrouping::Day},
                {"week", YieldGrouping::Week},
                {"station", YieldGrouping::Station},
                {"operator", YieldGrouping::Operator},
                {"profile", YieldGrouping::Profile}};
            bool known = false;
            for (const auto& key : kKeys) {
                if (option.value == key.first) {
                    arguments.by = key.second;
                    known = true;
                }
            }
            if (!known) {
                return usageError("--by takes day, week, station, operator or profile");
            }
            arguments.byGiven = true;
        } else if (name == "--top") {
            char* end = nullptr;
            // end must reach the terminator, so an empty value, trailing text such as 5x, or a
            // number outside 1..10000 is refused; for example, --top=0 fails the lower bound.
            const long top = std::strtol(option.value.c_str(), &end, 10);
            if (option.value.empty() || *end != '\0' || top < 1 || top > 10000) {
                return usageError("--top takes a number 1..10000");
            }
            arguments.top = static_cast<int>(top);
            arguments.topGiven = true;
        } else if (name == "--results-spool") {
            arguments.spool = option.value;
        } else if (name == "--out") {
            arguments.out = option.value;
        } else if (name == "--csv") {
            csv = true;
        } else if (name == "--json") {
            json = true;
        }
    }
    // --csv and --json are only collected in the loop and decided here, so their order on the line
    // does not matter.
    if (csv && json) {
        return usageError("give --csv or --json, not both");
    }
    arguments.form = csv ? OutputForm::Csv : json ? OutputForm::Json : OutputForm::Table;
    if (line.operands.empty()) {
        return usageError("no command: import, history, yield, failures, sync or dashboard");
    }
    // The first operand is the command, and the rest are its operands.
    arguments.command = line.operands[0];
    arguments.operands.assign(line.operands.begin() + 1, line.operands.end());
    const std::string& command = arguments.command;
    if (command != "import" && command != "history" && command != "yield" &&
        command != "failures" && command != "sync" && command != "dashboard") {
        return usageError("unknown command \"" + command + "\"");
    }
    if (command == "import" && arguments.operands.empty()) {
        return usageError("import needs at least one folder");
    }
    if (command == "history" && arguments.operands.size() != 1) {
        return usageError("history needs one unit");
    }
    // Only import and history take operands, and the first extra operand is named in the message.
    if (command != "import" && command != "history" && !arguments.operands.empty()) {
        return usageError(command + " takes no operand \"" + arguments.operands[0] + "\"");
    }
    // Each option that only some commands use is refused for the others rather than ignored
    // silently.
    const bool period = !arguments.since.empty() || !arguments.until.empty();
    if (period && command != "yield" && command != "failures" && command != "dashboard") {
        return usageError("--since and --until apply to yield, failures and dashboard");
    }
    // Both dates are fixed-width YYYY-MM-DD text, so a plain string comparison orders them as the
    // calendar does.
    if (!arguments.since.empty() && !arguments.until.empty() && arguments.since > arguments.until) {
        return usageError("--since is after --until");
    }
    if (arguments.byGiven && command != "yield") {
        return usageError("--by applies to yield");
    }
    if (arguments.topGiven && command != "failures") {
        return usageError("--top applies to failures");
    }
    if (!arguments.spool.empty() && command != "sync") {
        return usageError("--results-spool applies to sync");
    }
    if (command == "dashboard" && arguments.out.empty()) {
        return usageError("dashboard needs --out FILE.html");
    }
    if (!arguments.out.empty() && command != "dashboard") {
        return usageError("--out applies to dashboard");
    }
    // This check comes last, so a bad command or option is reported before a missing store.
    if (arguments.url.empty()) {
        return usageError("no results store: give --results URL or set ZR8_RESULTS");
    }
    return -1;
}

std::string number(std::int64_t value) {
    return std::to_string(value);
}

// Four decimals for CSV and JSON: 0.75 becomes 0.7500.
std::string fraction(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.4f", value);
    return buffer;
}

// One decimal with a percent sign for the table: 0.8333 becomes 83.3 %.
std::string percent(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f %%", value * 100.0);
    return buffer;
}

// A whole of zero, a group with no units, gives 0 instead of dividing by zero.
double ratio(std::int64_t part, std::int64_t whole) {
    return whole > 0 ? static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}

// A share is a fraction in CSV and JSON, a percentage in the table.
ResultTable::Cell shareCell(double value, OutputForm form) {
    // The cell's item list stays empty because a share is a Number column, not a List.
    return {form == OutputForm::Table ? percent(value) : fraction(value), {}};
}

// Takes reports from ReportFeed one at a time into an ImportBatch. Damaged reports and reports of
// runs not yet ended are counted and skipped. A report the store refuses on its own is listed as
// damaged. A lost batch or a failed finish ends with status 2. Otherwise the status is 1 when
// anything was damaged.
int importFolders(ResultsStore& store, const Arguments& arguments) {
    ImportBatch batch(store);
    int damaged = 0;
    int running = 0;
    // The counts are printed on success and on every store failure after reading began, so the
    // user sees how far the import got.
    const auto summary = [&] {
        std::printf("imported %lld, already stored %lld, damaged %d, not ended %d\n",
                    static_cast<long long>(batch.stored()),
                    static_cast<long long>(batch.alreadyStored()), damaged, running);
    };
    // The next reports are read and checked while the store writes (report_feed.h).
    ReportFeed feed(arguments.operands);
    FedReport report;
    while (feed.next(report)) {
        const std::string& path = report.path;
        // A folder that cannot be read ends the whole import with status 2, and no summary is
        // printed.
        if (report.kind == FedReport::Kind::FolderError) {
            return storeError(report.reason);
        }
        if (report.reading == ReportReading::Damaged) {
            std::printf("damaged: %s: %s\n", visibleText(path).c_str(),
                        visibleText(report.reason).c_str());
            ++damaged;
            continue;
        }
        // A report of a run that has not ended is counted in "not ended" and not stored.
        if (report.reading == ReportReading::Running) {
            ++running;
            continue;
        }
        const StoreResult result = batch.add(report.record);
        // Every outcome other than Failed, including a report already stored before, goes on to
        // the next report.
        if (result.outcome != StoreOutcome::Failed) {
            continue;
        }
        // When the batch reports lost, the failure is not this report's alone: the counts so far
        // are printed, and the import ends with status 2.
        if (batch.lost()) {
            summary();
            return storeError(path + ": " + result.error);
        }
        // The store refuses this report alone (a rule of the schema it breaks): listed with
        // the damaged ones, the others go on.
        std::printf("damaged: %s: not stored: %s\n", visibleText(path).c_str(),
                    visibleText(result.error).c_str());
        ++damaged;
    }
    std::string error;
    // finish can still fail after every report was added, and the summary is printed before the
    // error either way.
    if (!batch.finish(error)) {
        summary();
        return storeError(error);
    }
    summary();
    return damaged > 0 ? kFound : kDone;
}

int syncSpool(ResultsStore& store, const Arguments& arguments) {
    // defaultSpoolFolder can come back empty, which becomes a usage error that asks for
    // --results-spool.
    const std::string folder = arguments.spool.empty() ? defaultSpoolFolder() : arguments.spool;
    if (folder.empty()) {
        return usageError("no spool folder: give --results-spool DIR");
    }
    SpoolForward forward;
    std::string error;
    // The damaged lines and the counts are printed even when forwarding stopped, so partial
    // progress shows before the error.
    const bool done = forwardSpool(store, folder, forward, error);
    for (const std::string& line : forward.damaged) {
        std::printf("damaged: %s\n", visibleText(line).c_str());
    }
    std::printf("stored %d, already stored %d, damaged %zu\n", forward.stored,
                forward.alreadyStored, forward.damaged.size());
    if (!done) {
        // A store error recorded in forward is preferred to the general error text.
        return storeError(forward.storeError.empty() ? error : forward.storeError);
    }
    return forward.damaged.empty() ? kDone : kFound;
}

// A unit with no runs gives an empty table and status 1.
int printHistory(ResultsStore& store, const Arguments& arguments) {
    std::vector<HistoryRow> rows;
    std::string error;
    const std::string& unit = arguments.operands[0];
    if (!store.history(unit, rows, error)) {
        return storeError(error);
    }
    ResultTable table;
    using Kind = ResultTable::Kind;
    table.columns = {{"attempt", "attempt", Kind::Number},       {"verdict", "verdict", Kind::Text},
                     {"started (UTC)", "startedAt", Kind::Text}, {"station", "station", Kind::Text},
                     {"operator", "operator", Kind::Text},       {"profile", "profile", Kind::Text},
                     {"failed", "failed", Kind::List},           {"run id", "runId", Kind::Text}};
    for (const HistoryRow& row : rows) {
        // The failed list holds the run's problems first, then its failing items.
        std::vector<std::string> failed = row.problems;
        failed.insert(failed.end(), row.failingItems.begin(), row.failingItems.end());
        table.rows.push_back({{number(row.attempt), {}},
                              {row.verdict, {}},
                              {row.startedAt, {}},
                              {row.station, {}},
                              {row.operatorName, {}},
                              {row.profile, {}},
                              {"", failed},
                              {row.runId, {}}});
    }
    // Totals hold literal JSON values, so the unit is quoted as a JSON string.
    table.totals = {{"unit", userJsonString(unit)}};
    // For example, a unit with one run gets the heading "unit X: 1 run".
    table.heading = {"unit " + unit + ": " + number(static_cast<std::int64_t>(rows.size())) +
                     (rows.size() == 1 ? " run" : " runs")};
    std::fputs(render(table, arguments.form).c_str(), stdout);
    return rows.empty() ? kFound : kDone;
}

int printYield(ResultsStore& store, const Arguments& arguments) {
    std::vector<YieldRow> rows;
    std::string error;
    if (!store.yield({arguments.since, arguments.until, arguments.by}, rows, error)) {
        return storeError(error);
    }
    // The array is indexed by the enum's numeric value, so its order must match YieldGrouping's.
    static const char* const kKeyNames[] = {"day", "week", "station", "operator", "profile"};
    const char* keyName = kKeyNames[static_cast<int>(arguments.by)];
    ResultTable table;
    using Kind = ResultTable::Kind;
    table.columns = {{keyName, "key", Kind::Text},
                     {"units", "unitsTested", Kind::Number},
                     {"first pass", "firstPass", Kind::Number},
                     {"first-pass yield", "firstPassYield", Kind::Number},
                     {"final pass", "finalPass", Kind::Number},
                     {"final yield", "finalYield", Kind::Number},
                     {"retests", "retests", Kind::Number}};
    for (const YieldRow& row : rows) {
        // For example, 8 units, 6 first pass and 7 final pass give a first-pass yield of 0.7500
        // (75.0 % in the table) and a final yield of 0.8750 (87.5 %).
        table.rows.push_back({{row.key, {}},
                              {number(row.unitsTested), {}},
                              {number(row.firstPass), {}},
                              shareCell(ratio(row.firstPass, row.unitsTested), arguments.form),
                              {number(row.finalPass), {}},
                              shareCell(ratio(row.finalPass, row.unitsTested), arguments.form),
                              {number(row.retests), {}}});
    }
    // An absent since or until becomes JSON null, and a given one becomes a quoted string.
    table.totals = {
        {"by", userJsonString(keyName)},
        {"since", arguments.since.empty() ? std::string("null") : userJsonString(arguments.since)},
        {"until", arguments.until.empty() ? std::string("null") : userJsonString(arguments.until)}};
    std::fputs(render(table, arguments.form).c_str(), stdout);
    return kDone;
}

int printFailures(ResultsStore& store, const Arguments& arguments) {
    FailureReport report;
    std::string error;
    if (!store.failures({arguments.top, arguments.since, arguments.until}, report, error)) {
        return storeError(error);
    }
    ResultTable table;
    using Kind = ResultTable::Kind;
    table.columns = {{"rank", "rank", Kind::Number},
                     {"failed", "count", Kind::Number},
                     {"share of failing runs", "share", Kind::Number},
                     {"cumulative", "cumulativeShare", Kind::Number},
                     {"kind", "kind", Kind::Text},
                     {"item", "item", Kind::Text}};
    for (std::size_t i = 0; i < report.rows.size(); ++i) {
        const FailureRow& row = report.rows[i];
        // The rank is the 1-based position in the store's order, and the shares are used as the
        // store computed them.
        table.rows.push_back({{number(static_cast<std::int64_t>(i + 1)), {}},
                              {number(row.count), {}},
                              shareCell(row.share, arguments.form),
                              shareCell(row.cumulativeShare, arguments.form),
                              {row.kind, {}},
                              {row.item, {}}});
    }
    table.totals = {{"failingRuns", number(report.failingRuns)},
                    {"failedItems", number(report.failedItems)}};
    table.heading = {number(report.failingRuns) + " failing runs, " + number(report.failedItems) +
                     " failed items"};
    std::fputs(render(table, arguments.form).c_str(), stdout);
    return kDone;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    const int early = readArguments(argc, argv, arguments);
    // readArguments returns -1 to go on; any other value, help and version included, is the exit
    // status.
    if (early >= 0) {
        return early;
    }
    if (arguments.command == "import" || arguments.command == "sync") {
        // No bench waits on an import: on a store that stations and other imports are
        // writing to, it waits its turn for the write lock (up to ten minutes) rather than
        // give up after the station's 30 s, unless the user set the wait.
        ::setenv("ZR8_RESULTS_BUSY_TIMEOUT", "600000", 0);
    }
    std::string error;
    // Only import and sync make a SQLite store that is not there; a query on a mistyped path
    // is refused rather than answered from a new, empty store.
    const bool writes = arguments.command == "import" || arguments.command == "sync";
    std::unique_ptr<ResultsStore> store = openResultsStore(
        arguments.url, error, writes ? StoreOpening::CreateWhenMissing : StoreOpening::MustExist);
    if (store == nullptr) {
        return storeError(error);
    }
    if (arguments.command == "import") {
        return importFolders(*store, arguments);
    }
    if (arguments.command == "sync") {
        return syncSpool(*store, arguments);
    }
    if (arguments.command == "history") {
        return printHistory(*store, arguments);
    }
    if (arguments.command == "yield") {
        return printYield(*store, arguments);
    }
    if (arguments.command == "dashboard") {
        DashboardQuery query;
        query.since = arguments.since;
        query.until = arguments.until;
        // The dashboard writes its own messages to the given streams and returns the exit status
        // itself.
        return writeDashboard(*store, urlForMessages(arguments.url), query, arguments.out, stdout,
                              stderr);
    }
    // Every other command was refused in readArguments, so only failures is left here.
    return printFailures(*store, arguments);
}
