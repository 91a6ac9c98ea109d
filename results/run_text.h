// Small text helpers of the results store: a failed item's line, dates.
#pragma once

#include <string>

// A failed item as one line: "Single - Panel 1 / FUEL PUMP: up" (a value),
// "module 98 ORVAN ZR8 PowerQuadrant Modul: outdated" (a module), "output test: gear lights
// green: n" (an output-test step).
std::string itemLabel(const std::string& kind, const std::string& group, const std::string& name,
                      const std::string& outcome);

// Whether text is a calendar date "YYYY-MM-DD" (years 1970..9998).
bool isDate(const std::string& text);
// The day after a date "YYYY-MM-DD" in the same form.
std::string nextDay(const std::string& date);
