// Text the user typed (unit serial, operator, station, a profile's name): UTF-8, kept as typed.
// Text from the panel is single bytes and goes through text_escape.h instead.
#pragma once

#include <cstddef>
#include <string>

// The text with every ill-formed part of it (a stray continuation byte, a sequence cut short, an
// overlong form, a surrogate, a value beyond U+10FFFF) replaced by U+FFFD, one for each maximal
// ill-formed part, so that a damaged byte never swallows the characters after it.
std::string validUtf8(const std::string& text);

// How many characters (code points) the text holds; an ill-formed part counts as the one
// U+FFFD that validUtf8() puts in its place.
std::size_t utf8Length(const std::string& text);

// Appends the character (a Unicode scalar value) as UTF-8.
void appendUtf8(std::string& out, char32_t character);

// The first characters of the text (at most that many), as validUtf8() gives them.
std::string utf8Prefix(const std::string& text, std::size_t characters);

// Whether the character is a control character: C0, DEL or C1 (U+0080..U+009F).
bool isControlCharacter(char32_t character);

// Whether the text holds a control character.
bool holdsControlCharacter(const std::string& text);

// A JSON string literal, quotes included: the characters raw as UTF-8, \" and \\ escaped,
// control characters as \u00XX, ill-formed parts as U+FFFD.
std::string userJsonString(const std::string& text);

// HTML or XML text and attribute content (the document declares UTF-8): & < > " ' as character
// references, control characters as the visible text \u00XX (XML 1.0 cannot carry most of
// them at all), ill-formed parts and the two non-characters XML forbids (U+FFFE, U+FFFF) as
// U+FFFD, every other character raw.
std::string userMarkupText(const std::string& text);
