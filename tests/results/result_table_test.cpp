// zr8-results' three forms of one table, over stored text that could break each of them.
#include <gtest/gtest.h>

#include "text/json_value.h"
#include "tools/zr8-results/result_table.h"

namespace {

ResultTable hostileTable() {
    ResultTable table;
    using Kind = ResultTable::Kind;
    table.columns = {{"station", "station", Kind::Text},
                     {"runs", "runs", Kind::Number},
                     {"failed", "failed", Kind::List}};
    table.rows = {{{"Bench \"2\", left", {}}, {"12", {}}, {"", {"A: up", "B;\r\nC"}}},
                  {{"J\xc3\xbcrgen\x1b[2J", {}}, {"7", {}}, {"", {}}}};
    table.totals = {{"failingRuns", "3"}};
    table.heading = {"2 stations"};
    return table;
}

TEST(ResultTable, CsvQuotesWhatWouldSplitAFieldAndEndsLinesWithCrLf) {
    EXPECT_EQ(renderCsv(hostileTable()),
              "station,runs,failed\r\n"
              "\"Bench \"\"2\"\", left\",12,\"A: up; B;\r\nC\"\r\n"
              "J\xc3\xbcrgen\x1b[2J,7,\r\n");
}

TEST(ResultTable, JsonIsOneDocumentWithTheTextExact) {
    JsonValue document;
    std::string error;
    ASSERT_TRUE(parseJson(renderJson(hostileTable()), document, error)) << error;
    ASSERT_NE(document.member("failingRuns"), nullptr);
    EXPECT_EQ(document.member("failingRuns")->number, 3);
    const JsonValue* rows = document.member("rows");
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->elements.size(), 2u);
    const JsonValue& first = rows->elements[0];
    EXPECT_EQ(first.member("station")->text, "Bench \"2\", left");
    EXPECT_EQ(first.member("runs")->type, JsonValue::Type::Number);
    ASSERT_EQ(first.member("failed")->elements.size(), 2u);
    EXPECT_EQ(first.member("failed")->elements[1].text, "B;\r\nC");
    EXPECT_EQ(rows->elements[1].member("station")->text, "J\xc3\xbcrgen\x1b[2J");
}

TEST(ResultTable, TheTableAlignsByCharactersAndShowsControlCharacters) {
    // Numbers to the right, text to the left, widths counted in characters (ü is one), and no
    // control character reaches the terminal.
    EXPECT_EQ(renderTable(hostileTable()),
              "2 stations\n"
              "station          runs  failed\n"
              "Bench \"2\", left    12  A: up; B;\\u000D\\u000AC\n"
              "J\xc3\xbcrgen\\u001B[2J     7\n");
}

}  // namespace
