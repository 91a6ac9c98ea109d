/*
 * Builds the one-line label of a failed item, and checks and steps calendar dates written
 * "YYYY-MM-DD". readDate does the checking that isDate and nextDay share, and nextDay gives back
 * any text it cannot read unchanged.
 */
#include "results/run_text.h"

#include <cstdio>

// Only a value leaves its outcome out: kind "value", group "Single - Panel 1 / FUEL PUMP", name
// "up" gives "Single - Panel 1 / FUEL PUMP: up". Any kind other than "value" or "module" takes the
// last form.
std::string itemLabel(const std::string& kind, const std::string& group, const std::string& name,
                      const std::string& outcome) {
    if (kind == "value") {
        return group + ": " + name;
    }
    if (kind == "module") {
        return group + " " + name + ": " + outcome;
    }
    return group + ": " + name + ": " + outcome;
}

namespace {

bool leapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysIn(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Indexed by month - 1, so month must be 1..12; readDate checks that before it calls here.
    return month == 2 && leapYear(year) ? 29 : kDays[month - 1];
}

bool readDate(const std::string& text, int& year, int& month, int& day) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return false;
    }
    // All eight digit places are checked first, so the std::stoi calls below always get digits.
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    year = std::stoi(text.substr(0, 4));
    month = std::stoi(text.substr(5, 2));
    day = std::stoi(text.substr(8, 2));
    // With years up to 9998, nextDay's result keeps four digits: "9998-12-31" gives "9999-01-01".
    return year >= 1970 && year <= 9998 && month >= 1 && month <= 12 && day >= 1 &&
           day <= daysIn(year, month);
}

}  // namespace

bool isDate(const std::string& text) {
    int year = 0;
    int month = 0;
    int day = 0;
    return readDate(text, year, month, day);
}

std::string nextDay(const std::string& date) {
    int year = 0;
    int month = 0;
    int day = 0;
    if (!readDate(date, year, month, day)) {
        return date;
    }
    // "2024-02-29" moves to day 30, which is past 29, so it becomes "2024-03-01"; "2023-12-31"
    // rolls over both month and year to "2024-01-01".
    if (++day > daysIn(year, month)) {
        day = 1;
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, month, day);
    return buffer;
}
