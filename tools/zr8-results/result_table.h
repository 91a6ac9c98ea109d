// What a zr8-results query prints, in the three forms: an aligned table (columns padded by
// characters, numbers to the right), CSV (RFC 4180: a field with a comma, quote, CR or LF is
// quoted, quotes doubled; CRLF line ends) and one JSON document ({"rows":[{...}, ...]} plus
// the query's totals).
#pragma once

#include <string>
#include <utility>
#include <vector>

struct ResultTable {
    enum class Kind { Text, Number, List };
    struct Column {
        std::string title;  // the table's heading and the CSV header
        std::string key;    // the JSON member
        Kind kind = Kind::Text;
    };
    struct Cell {
        std::string text;                // Text, and a Number's literal ("0.75", "12")
        std::vector<std::string> items;  // List
    };
    std::vector<Column> columns;
    std::vector<std::vector<Cell>> rows;
    // Members of the JSON document beside "rows" (name, literal JSON value), and the lines the
    // table prints above itself.
    std::vector<std::pair<std::string, std::string>> totals;
    std::vector<std::string> heading;
};

enum class OutputForm { Table, Csv, Json };

std::string renderTable(const ResultTable& table);
std::string renderCsv(const ResultTable& table);
std::string renderJson(const ResultTable& table);
std::string render(const ResultTable& table, OutputForm form);

// The text of a cell for a person: control characters as \u00XX so that a stored name cannot
// move the terminal's cursor or break a line of the table.
std::string visibleText(const std::string& text);
