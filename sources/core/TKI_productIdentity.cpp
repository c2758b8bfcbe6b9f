/*
 * Returns string literals that last as long as the program, so callers must not free them; a build
 * can replace the two web addresses by defining their macros.
 */
#include "core/TKI_productIdentity.h"

#ifndef ZELINT_PRODUCT_WEB_ADDRESS
#define ZELINT_PRODUCT_WEB_ADDRESS "www.quorvane.example"
#endif
#ifndef ZELINT_MAKER_WEB_ADDRESS
#define ZELINT_MAKER_WEB_ADDRESS "www.brenholt.example"
#endif

const char* getProductName() { return "Quorvane"; }
const char* getProductVersion() { return "7.0.8"; }
const char* getMakerName() { return "Brenholt Ingenieria S.A."; }
const char* getProductWebAddress() { return ZELINT_PRODUCT_WEB_ADDRESS; }
const char* getMakerWebAddress() { return ZELINT_MAKER_WEB_ADDRESS; }
