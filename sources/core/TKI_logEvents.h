#pragma once
// The HTML form of the log messages of TKI_manager (see TKI_manager::logEvent and
// TKI_manager::log, defined in TKI_logEvents.cpp).
#include <string>

// Each line of the text as a paragraph: "<p>" before the first character and after each "\n",
// "</p>" in place of each "\n", and a closing "</p>" when the text does not end with "\n". Other
// characters are copied as they are; "" for an empty text. "a\nb" gives "<p>a</p><p>b</p>".
std::string textToHtmlParagraphs(const std::string& text);
