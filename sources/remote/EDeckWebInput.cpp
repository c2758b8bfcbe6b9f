#include "remote/EDeckWebInput.h"

#include "core/PARSER_STREAM.h"

EDeckWebInput::EDeckWebInput(void* owner) : INTEG_functions(static_cast<INTEG_topClass*>(owner)) {}

bool EDeckWebInput::readJson(std::string text, EDictionaryStringString* dictionary)
{
    if (!dictionary) return false;
    try {
        if (text.empty()) return true;
        if (text.size() >= 2 && text.front() == '{' && text.back() == '}')
            text = text.substr(1, text.size() - 2);
        PARSER_STRING parser(nullptr);
        if (!parser.set(text)) return true;
        std::string key, value, skipped;
        bool stored = false;
        while (!parser.is_end()) {
            // After a pair, the comma before the next key.
            if (stored) parser.getField(&skipped, ",");
            parser.getField(&key, ":");
            if (key.empty()) continue;
            parser.getField(&skipped, "\"");  // up to the value's opening quote
            parser.getField(&value, "\"");
            dictionary->set(key, value);
            stored = true;
        }
    } catch (...) {
        // The pairs stored so far stay.
    }
    return true;
}
