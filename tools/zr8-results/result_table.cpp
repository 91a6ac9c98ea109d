/*
 * Turns a ResultTable into one of three outputs, and render picks which. The table form pads each
 * column to its widest cell, counted in UTF-8 characters, puts Number columns to the right and
 * passes every cell and heading line through visibleText. CSV uses the column keys as its header
 * and quotes only the fields that need it. JSON writes the totals as given, then one object per
 * row keyed by column key. Each row must hold one cell per column, because every renderer indexes
 * cells by column position.
 */
#include "tools/zr8-results/result_table.h"

#include <algorithm>
#include <cstdio>

#include "text/user_text.h"

namespace {

std::string joined(const std::vector<std::string>& items, const char* separator) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The separator goes only between items: {"a","b"} gives "a; b", and an empty list gives
        // an empty string.
        out += (i == 0 ? "" : separator) + items[i];
    }
    return out;
}

std::string cellText(const ResultTable::Column& column, const ResultTable::Cell& cell) {
    return column.kind == ResultTable::Kind::List ? joined(cell.items, "; ") : cell.text;
}

std::string csvField(const std::string& text) {
    // For example, ab stays as it is, a,b becomes "a,b", and a field holding one quote character
    // becomes four quote characters.
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string out = "\"";
    for (char c : text) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out + "\"";
}

}  // namespace

std::string visibleText(const std::string& text) {
    // Invalid UTF-8 is repaired first, so the scan sees only well-formed text, where the C1
    // controls U+0080..U+009F appear as the bytes C2 80..C2 9F.
    const std::string valid = validUtf8(text);
    std::string out;
    for (std::size_t i = 0; i < valid.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(valid[i]);
        const bool c1 = c == 0xC2 && i + 1 < valid.size() &&
                        static_cast<unsigned char>(valid[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(valid[i + 1]) <= 0x9F;
        if (c < 0x20 || c == 0x7F || c1) {
            const unsigned code = c1 ? static_cast<unsigned char>(valid[++i]) : c;
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04X", code);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string renderTable(const ResultTable& table) {
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string> titles;
    for (const auto& column : table.columns) {
        titles.push_back(column.title);
    }
    lines.push_back(titles);
    for (const auto& row : table.rows) {
        std::vector<std::string> line;
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            line.push_back(visibleText(cellText(table.columns[c], row[c])));
        }
        lines.push_back(line);
    }
    std::vector<std::size_t> widths(table.columns.size(), 0);
    for (const auto& line : lines) {
        for (std::size_t c = 0; c < line.size(); ++c) {
            // Widths count UTF-8 characters rather than bytes, so names with accented letters stay
            // aligned.
            widths[c] = std::max(widths[c], utf8Length(line[c]));
        }
    }
    std::string out;
    for (const std::string& line : table.heading) {
        out += visibleText(line) + "\n";
    }
    for (const auto& line : lines) {
        std::string text;
        for (std::size_t c = 0; c < line.size(); ++c) {
            const std::string padding(widths[c] - utf8Length(line[c]), ' ');
            const bool right = table.columns[c].kind == ResultTable::Kind::Number;
            const bool last = c + 1 == line.size();
            // Number cells are padded on the left; text cells are padded on the right except in
            // the last column.
            text += right ? padding + line[c] : line[c] + (last ? "" : padding);
            if (!last) {
                text += "  ";
            }
        }
        // An empty last cell leaves no blanks at the end of the line.
        text.erase(text.find_last_not_of(' ') + 1);
        out += text + "\n";
    }
    return out;
}

std::string renderCsv(const ResultTable& table) {
    std::string out;
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        out += (c == 0 ? "" : ",") + csvField(table.columns[c].key);
    }
    out += "\r\n";
    for (const auto& row : table.rows) {
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            out += (c == 0 ? "" : ",") + csvField(cellText(table.columns[c], row[c]));
        }
        out += "\r\n";
    }
    return out;
}

std::string renderJson(const ResultTable& table) {
    std::string out = "{";
    for (const auto& total : table.totals) {
        // total.second is inserted as it stands, so the caller must give a valid JSON literal.
        out += userJsonString(total.first) + ":" + total.second + ",";
    }
    out += "\"rows\":[";
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        out += r == 0 ? "\n{" : ",\n{";
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            const auto& column = table.columns[c];
            const auto& cell = table.rows[r][c];
            out += (c == 0 ? "" : ",") + userJsonString(column.key) + ":";
            if (column.kind == ResultTable::Kind::Number) {
                // A Number cell is written bare, so its text must already be a JSON number such as
                // 12 or 0.7500.
                out += cell.text;
            } else if (column.kind == ResultTable::Kind::List) {
                out += "[";
                for (std::size_t i = 0; i < cell.items.size(); ++i) {
                    out += (i == 0 ? "" : ",") + userJsonString(cell.items[i]);
                }
                out += "]";
            } else {
                out += userJsonString(cell.text);
            }
        }
        out += "}";
    }
    return out + "]}\n";
}

std::string render(const ResultTable& table, OutputForm form) {
    switch (form) {
        case OutputForm::Csv:
            return renderCsv(table);
        case OutputForm::Json:
            return renderJson(table);
        case OutputForm::Table:
            break;
    }
    // Table is the form that is neither CSV nor JSON, so it is handled after the switch.
    return renderTable(table);
}
