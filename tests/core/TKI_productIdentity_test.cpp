#include "core/TKI_productIdentity.h"

#include <gtest/gtest.h>
#include <string>

TEST(ProductIdentity, FixedTextsAreStableAcrossCalls)
{
    EXPECT_STREQ(getProductName(), "Quorvane");
    EXPECT_STREQ(getProductVersion(), "7.0.8");
    EXPECT_STREQ(getMakerName(), "Brenholt Ingenieria S.A.");
    // The web host names are build settings; these are their defaults.
    EXPECT_STREQ(getProductWebAddress(), "www.quorvane.example");
    EXPECT_STREQ(getMakerWebAddress(), "www.brenholt.example");
    // A second call gives the same texts.
    EXPECT_STREQ(getProductName(), "Quorvane");
    EXPECT_STREQ(getProductVersion(), "7.0.8");
    EXPECT_STREQ(getMakerName(), "Brenholt Ingenieria S.A.");
}
