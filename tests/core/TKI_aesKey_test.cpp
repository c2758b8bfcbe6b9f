#include "core/TKI_aesKey.h"

#include <gtest/gtest.h>

#include <string>

#include "core/TKI_crypto_aes.h"
#include "platform/environment.h"

namespace {

// Sets or removes the key variable for one test and restores it afterwards.
class AesKeySetting : public testing::Test {
protected:
    void SetUp() override { hadValue_ = platform::getEnvironmentVariable(kAesKeyVariable, saved_); }
    void TearDown() override
    {
        if (hadValue_) {
            platform::setEnvironmentVariable(kAesKeyVariable, saved_);
        } else {
            platform::unsetEnvironmentVariable(kAesKeyVariable);
        }
    }

private:
    bool hadValue_ = false;
    std::string saved_;
};

TEST_F(AesKeySetting, BuiltinKeyIsAFixedAes128KeyText)
{
    const std::string key = makeBuiltinAesKey();
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(key.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(makeBuiltinAesKey(), key);
    TKI_crypto_aes aes;
    EXPECT_FALSE(aes.setKey(key));  // no failure recorded
}

TEST_F(AesKeySetting, VariableReplacesTheDefaultForReadersAndWriters)
{
    ASSERT_TRUE(platform::unsetEnvironmentVariable(kAesKeyVariable));
    EXPECT_EQ(builtinAesKeyText(), makeBuiltinAesKey());
    ASSERT_TRUE(platform::setEnvironmentVariable(kAesKeyVariable, ""));
    EXPECT_EQ(builtinAesKeyText(), makeBuiltinAesKey());

    const std::string own = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    ASSERT_TRUE(platform::setEnvironmentVariable(kAesKeyVariable, own));
    EXPECT_EQ(builtinAesKeyText(), own);

    // Data written under the setting reads back under it, and not under the default key.
    TKI_crypto_aes writer;
    ASSERT_FALSE(writer.setKey(builtinAesKeyText()));
    std::string cipher;
    ASSERT_TRUE(writer.encrypt("settings value", cipher));
    TKI_crypto_aes reader;
    ASSERT_FALSE(reader.setKey(builtinAesKeyText()));
    std::string plain;
    ASSERT_TRUE(reader.decrypt(cipher, plain));
    EXPECT_EQ(plain, "settings value");
    TKI_crypto_aes other;
    ASSERT_FALSE(other.setKey(makeBuiltinAesKey()));
    ASSERT_TRUE(other.decrypt(cipher, plain));
    EXPECT_NE(plain, "settings value");
}

TEST_F(AesKeySetting, InvalidSettingIsRefusedNotReplacedByTheDefault)
{
    ASSERT_TRUE(platform::setEnvironmentVariable(kAesKeyVariable, "0x1234"));
    EXPECT_EQ(builtinAesKeyText(), "0x1234");
    TKI_crypto_aes aes;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(aes.setKey(builtinAesKeyText()));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "key must be in hexadecimal notation\n");  // the key itself is never shown
    std::string cipher = "old";
    EXPECT_FALSE(aes.encrypt("secret", cipher));
    EXPECT_EQ(cipher, "");
}

}  // namespace
