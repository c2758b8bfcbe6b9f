#include "core/TKI_productIdentity.h"

#include <gtest/gtest.h>
#include <string>

TEST(ProductIdentity, FixedTextsAreStableAcrossCalls)
{
    EXPECT_STREQ(getProductName(), "Quorvane");
    EXPECT_STREQ(getProductVersion(), "7.0.8");
    EXPECT_STREQ(getMakerName(), "Brenholt Ingenieria S.A.");
    EXPECT_EQ(getProductName(), getProductName());
    EXPECT_FALSE(std::string(getProductWebAddress()).empty());
    EXPECT_FALSE(std::string(getMakerWebAddress()).empty());
}
