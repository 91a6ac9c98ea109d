// Numbers and text as the dashboard's markup writes them: always a '.' whatever the locale.
#pragma once

#include <string>

// value with decimals places (0..3): "12.5".
std::string fixedNumber(double value, int decimals);
// The shortest text that reads back as value exactly: for the data attributes a test reads.
std::string exactNumber(double value);
// share (0..1) as a percentage with one decimal: "93.8 %"; "–" when there is no share to give.
std::string percentText(double share);
// The share parts / whole, 0 when whole is 0.
double shareOf(int parts, int whole);
// Text from the store for HTML or SVG, shortened to at most characters (an ellipsis ends it).
std::string shortMarkupText(const std::string& text, std::size_t characters);
