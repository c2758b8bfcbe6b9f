#include "core/TKI_aesKey.h"

#include <gtest/gtest.h>

#include <string>

#include "core/TKI_crypto_aes.h"
#include "TKI_environmentGuard.h"
#include "platform/environment.h"

namespace {

// One key with its setting: the runtime's AES key and the cardpack container key follow the
// same rules, so every test below runs for both.
struct KeySetting {
    const char* label;
    const char* const* variable;
    std::string (*keyText)();
    std::string (*defaultKey)();
};

const KeySetting kKeySettings[] = {
    {"AesKey", &kAesKeyVariable, &builtinAesKeyText, &makeBuiltinAesKey},
    {"CardpackKey", &kCardpackKeyVariable, &cardpackKeyText, &makeDefaultCardpackKey},
};

// Sets or removes the key variable for one test and restores it afterwards.
class AesKeySetting : public testing::TestWithParam<KeySetting> {
protected:
    void SetUp() override { hadValue_ = platform::getEnvironmentVariable(variable(), saved_); }
    void TearDown() override
    {
        if (hadValue_) {
            platform::setEnvironmentVariable(variable(), saved_);
        } else {
            platform::unsetEnvironmentVariable(variable());
        }
    }
    const char* variable() const { return *GetParam().variable; }

private:
    bool hadValue_ = false;
    std::string saved_;
};

TEST_P(AesKeySetting, BuiltinKeyIsAFixedAes128KeyText)
{
    const std::string key = GetParam().defaultKey();
    EXPECT_EQ(key.size(), 32u);  // no part lost a leading zero digit
    EXPECT_EQ(key.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(GetParam().defaultKey(), key);
    TKI_crypto_aes aes;
    EXPECT_FALSE(aes.setKey(key));  // no failure recorded
}

TEST_P(AesKeySetting, VariableReplacesTheDefaultForReadersAndWriters)
{
    ASSERT_TRUE(platform::unsetEnvironmentVariable(variable()));
    EXPECT_EQ(GetParam().keyText(), GetParam().defaultKey());
    ASSERT_TRUE(platform::setEnvironmentVariable(variable(), ""));
    EXPECT_EQ(GetParam().keyText(), GetParam().defaultKey());

    const std::string own = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
    ASSERT_TRUE(platform::setEnvironmentVariable(variable(), own));
    EXPECT_EQ(GetParam().keyText(), own);

    // Data written under the setting reads back under it, and not under the default key.
    TKI_crypto_aes writer;
    ASSERT_FALSE(writer.setKey(GetParam().keyText()));
    std::string cipher;
    ASSERT_TRUE(writer.encrypt("settings value", cipher));
    TKI_crypto_aes reader;
    ASSERT_FALSE(reader.setKey(GetParam().keyText()));
    std::string plain;
    ASSERT_TRUE(reader.decrypt(cipher, plain));
    EXPECT_EQ(plain, "settings value");
    TKI_crypto_aes other;
    ASSERT_FALSE(other.setKey(GetParam().defaultKey()));
    ASSERT_TRUE(other.decrypt(cipher, plain));
    EXPECT_NE(plain, "settings value");
}

TEST_P(AesKeySetting, InvalidSettingIsRefusedNotReplacedByTheDefault)
{
    ASSERT_TRUE(platform::setEnvironmentVariable(variable(), "0x1234"));
    EXPECT_EQ(GetParam().keyText(), "0x1234");
    TKI_crypto_aes aes;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(aes.setKey(GetParam().keyText()));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "key must be in hexadecimal notation\n");  // the key itself is never shown
    std::string cipher = "old";
    EXPECT_FALSE(aes.encrypt("secret", cipher));
    EXPECT_EQ(cipher, "");
}

INSTANTIATE_TEST_SUITE_P(BothKeys, AesKeySetting, testing::ValuesIn(kKeySettings),
                         [](const testing::TestParamInfo<KeySetting>& info) { return std::string(info.param.label); });

// The two settings are independent and their defaults differ: one cannot stand in for the other.
TEST(AesKeySettings, TheTwoKeysAreIndependent)
{
    EXPECT_NE(makeDefaultCardpackKey(), makeBuiltinAesKey());
    TestEnvironmentGuard guard({kAesKeyVariable, kCardpackKeyVariable});
    guard.set(kAesKeyVariable, "000102030405060708090A0B0C0D0E0F");
    guard.set(kCardpackKeyVariable, nullptr);
    EXPECT_EQ(cardpackKeyText(), makeDefaultCardpackKey());
    guard.set(kAesKeyVariable, nullptr);
    guard.set(kCardpackKeyVariable, "000102030405060708090A0B0C0D0E0F");
    EXPECT_EQ(builtinAesKeyText(), makeBuiltinAesKey());
}

}  // namespace
