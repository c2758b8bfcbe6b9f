/*
 * Joins the parts into one text; `variable` must not be null.
 */
#include "core/TKI_settingRefusal.h"

std::string settingRefusal(const char* variable, const std::string& rule)
{
    return std::string("Error: setting ") + variable + " is not valid. " + rule;
}
