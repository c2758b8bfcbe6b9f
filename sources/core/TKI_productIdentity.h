#pragma once
// The product's name, maker and version, fixed in one place for every text written for people
// (deck banners, the HTML log footer, the user data folder, solver reports).
#include "core/ZELINT_export.h"

ZELINT_API const char* getProductName();
ZELINT_API const char* getProductVersion();
ZELINT_API const char* getMakerName();
ZELINT_API const char* getProductWebAddress();
ZELINT_API const char* getMakerWebAddress();
