// Encrypted attribute values: the cipher format checked with OpenSSL in both directions, the
// four combinations of the enc and encOut flags, and the reset of the flags by a new load.
#include <gtest/gtest.h>

#include <string>

#include "core/TKI_aesKey.h"
#include "core/TKI_base64.h"
#include "test_support.h"
#include "xml/TKI_xmlNode.h"
#include "xml/TKI_xmlWrapper.h"

namespace {

using testsupport::readFile;
using testsupport::runCommand;
using testsupport::shellQuote;
using testsupport::TempDir;
using testsupport::writeFile;

const std::string H = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

std::string toHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char c : bytes) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return hex;
}

std::string xorBytes(std::string a, const std::string& b)
{
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        a[i] = static_cast<char>(a[i] ^ b[i]);
    }
    return a;
}

// "-aes-128" etc. for the key the runtime uses.
std::string opensslCipher(const char* mode)
{
    return "-aes-" + std::to_string(builtinAesKeyText().size() * 4) + "-" + mode;
}

// OpenSSL on whole blocks with the runtime's key: CBC with an IV, or ECB without one.
std::string openssl(bool decrypt, const char* mode, const std::string& input,
                    const std::string& iv = std::string())
{
    std::string command = "openssl enc " + std::string(decrypt ? "-d " : "") +
                          opensslCipher(mode) + " -nopad -K " + builtinAesKeyText();
    if (!iv.empty()) {
        command += " -iv " + toHex(iv);
    }
    const auto result = runCommand(command, input);
    EXPECT_EQ(result.exitCode, 0) << command;
    return result.output;
}

// The stored text of the first attribute `name` in a written document.
std::string writtenValue(const std::string& text, const std::string& name)
{
    const std::string key = " " + name + "=\"";
    const std::size_t start = text.find(key);
    if (start == std::string::npos) {
        return "<missing>";
    }
    const std::size_t from = start + key.size();
    return text.substr(from, text.find('"', from) - from);
}

TEST(XmlEncryptedValues, WrittenValuesDecryptWithOpenSsl)
{
    const std::string longValue = "thirty-two bytes of plain text!!";  // two whole blocks
    const std::string shortValue = "1.3.7";
    ASSERT_EQ(longValue.size(), 32u);

    TKI_xmlWrapper document;
    document.createRootNode();
    TKI_xmlNode* root = document.getRoot();
    root->setNodeName("r");
    root->setAttribute("long", longValue);
    root->setAttribute("short", shortValue);
    std::string out;
    std::string errors;
    ASSERT_TRUE(document.asString(true, nullptr, out, errors)) << errors;
    EXPECT_NE(out.find("<r enc= \"true\"  long=\""), std::string::npos) << out;

    // Whole blocks: the 16-byte IV, then plain CBC.
    const std::string cipherLong = base64Decode(writtenValue(out, "long"));
    ASSERT_EQ(cipherLong.size(), 48u);
    EXPECT_EQ(openssl(true, "cbc", cipherLong.substr(16), cipherLong.substr(0, 16)), longValue);

    // Up to one block: the first m bytes of the IV, then E(pad(P) XOR IV).
    const std::string cipherShort = base64Decode(writtenValue(out, "short"));
    ASSERT_EQ(cipherShort.size(), shortValue.size() + 16);
    const std::string block = openssl(true, "ecb", cipherShort.substr(shortValue.size()));
    EXPECT_EQ(xorBytes(block.substr(0, shortValue.size()), cipherShort), shortValue);
}

TEST(XmlEncryptedValues, ValuesEncryptedOutsideReadBackPlain)
{
    const std::string iv = "0123456789abcdef";
    const std::string longValue = "a value of exactly thirty-two b.";
    ASSERT_EQ(longValue.size(), 32u);
    const std::string cipherLong = iv + openssl(false, "cbc", longValue, iv);

    const std::string version = "1.3";
    std::string padded = version + std::string(16 - version.size(), '\0');
    const std::string cipherVersion =
        iv.substr(0, version.size()) + openssl(false, "ecb", xorBytes(padded, iv));

    const auto encode = [](const std::string& bytes) {
        return base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    };
    TempDir dir;
    const std::string path = dir.file("outside.xml");
    writeFile(path, H + "<cfg enc=\"true\" version=\"" + encode(cipherVersion) + "\">\n  <item v=\"" +
                        encode(cipherLong) + "\" broken=\"%%%\"/>\n</cfg>\n");

    TKI_xmlWrapper document;
    std::string errors;
    ASSERT_TRUE(document.load(path, "cfg", "1.3", errors)) << errors;
    EXPECT_TRUE(document.enc());
    TKI_xmlNode* item = document.getRoot()->firstChild("item");
    EXPECT_EQ(item->attribute("v"), longValue);
    EXPECT_EQ(document.getRoot()->attribute("version"), "1.3");
    EXPECT_EQ(item->attribute("broken", "fallback"), "");  // cannot be decrypted
    // Cursor reads see the plain value too, the stored value stays cipher text.
    EXPECT_EQ(item->firstAttribute()->value(), encode(cipherLong));
    EXPECT_EQ(item->getCurrentAttributeValue(), longValue);

    // Written plain: plain values and no "enc" attribute.
    std::string out;
    ASSERT_TRUE(document.asString(false, nullptr, out, errors));
    EXPECT_EQ(out, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
                   "<cfg version=\"1.3\">\n"
                   "   <item v=\"" + longValue + "\" broken=\"\"/>\n"
                   "</cfg>\n\n");
}

TEST(XmlEncryptedValues, FourFlagCombinations)
{
    TKI_xmlWrapper document;
    std::string errors;
    ASSERT_TRUE(document.loadString(H + "<r a=\"plain\"/>", "", "", errors));
    TKI_xmlNode* root = document.getRoot();
    TKI_xmlAttributeNode* a = root->getAttribute("a");

    // enc clear, encOut clear: stored text everywhere.
    EXPECT_EQ(a->value(root), "plain");
    std::string out;
    ASSERT_TRUE(document.asString(false, nullptr, out, errors));
    EXPECT_EQ(writtenValue(out, "a"), "plain");

    // enc clear, encOut set: read and stored plain, written encrypted with the marker.
    ASSERT_TRUE(document.asString(true, nullptr, out, errors));
    EXPECT_TRUE(document.encOut());  // stays set after the call
    EXPECT_EQ(a->value(root), "plain");
    EXPECT_EQ(document.dencr(writtenValue(out, "a")), "plain");
    EXPECT_EQ(out.find("enc=\"true\""), std::string::npos);
    EXPECT_NE(out.find(" enc= \"true\" "), std::string::npos);
    const std::string encrypted = out;

    // Reading that output: enc set, encOut clear: plain reads, encrypted storage, plain output.
    TKI_xmlWrapper back;
    ASSERT_TRUE(back.loadString(encrypted, "", "", errors)) << errors;
    TKI_xmlNode* r = back.getRoot();
    EXPECT_TRUE(back.enc());
    EXPECT_EQ(r->attribute("a"), "plain");
    EXPECT_NE(r->getAttribute("a")->value(), "plain");
    r->setAttribute("b", "second");
    EXPECT_EQ(back.dencr(r->getAttribute("b")->value()), "second");
    EXPECT_EQ(r->attribute("b"), "second");
    ASSERT_TRUE(back.asString(false, nullptr, out, errors));
    EXPECT_EQ(out, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
                   "<r a=\"plain\" b=\"second\"/>\n");

    // enc set, encOut set: reads give the cipher text, output keeps it, with one marker only.
    ASSERT_TRUE(back.asString(true, nullptr, out, errors));
    EXPECT_EQ(r->attribute("a"), r->getAttribute("a")->value());
    EXPECT_EQ(writtenValue(out, "a"), r->getAttribute("a")->value());
    EXPECT_EQ(out.find(" enc=\""), std::string::npos) << out;
    TempDir dir;
    writeFile(dir.file("both.xml"), out);
    const auto lint = runCommand("xmllint --noout " + shellQuote(dir.file("both.xml")) + " 2>&1");
    EXPECT_EQ(lint.exitCode, 0) << lint.output << out;
    back.setEncOut(false);
    EXPECT_EQ(r->attribute("a"), "plain");
}

TEST(XmlEncryptedValues, NodesWithoutDocumentStayPlain)
{
    TKI_xmlWrapper document;
    std::string errors;
    ASSERT_TRUE(document.loadString(H + "<r enc=\"true\"/>", "", "", errors));
    TKI_xmlNode* child = document.getRoot()->addNode();
    child->setNodeName("c");
    child->setAttribute("v", "open");
    EXPECT_EQ(child->getAttribute("v")->value(), "open");
    EXPECT_FALSE(child->enc());
    std::string out;
    ASSERT_TRUE(document.asString(true, nullptr, out, errors));
    EXPECT_NE(out.find("<c v=\"open\"/>"), std::string::npos) << out;
}

TEST(XmlEncryptedValues, EachLoadStartsPlain)
{
    TKI_xmlWrapper writer;
    writer.createRootNode();
    writer.getRoot()->setNodeName("cfg");
    writer.getRoot()->setAttribute("v", "secret");
    TempDir dir;
    std::string errors;
    writer.setEncOut(true);
    ASSERT_TRUE(writer.save(dir.file("enc.xml"), errors)) << errors;
    EXPECT_EQ(readFile(dir.file("enc.xml")).find("secret"), std::string::npos);
    writeFile(dir.file("plain.xml"), H + "<cfg v=\"open\"/>");

    TKI_xmlWrapper document;
    ASSERT_TRUE(document.load(dir.file("enc.xml"), "cfg", "", errors)) << errors;
    EXPECT_EQ(document.getRoot()->attribute("v"), "secret");
    ASSERT_TRUE(document.load(dir.file("plain.xml"), "cfg", "", errors)) << errors;
    EXPECT_FALSE(document.enc());
    EXPECT_EQ(document.getRoot()->attribute("v"), "open");
}

TEST(XmlEncryptedValues, CipherTextsDifferAndDecrypt)
{
    TKI_xmlWrapper document;
    const std::string first = document.encr("same text");
    const std::string second = document.encr("same text");
    EXPECT_NE(first, second);
    EXPECT_EQ(document.dencr(first), "same text");
    EXPECT_EQ(document.dencr(second), "same text");
    EXPECT_EQ(document.dencr(""), "");
    EXPECT_EQ(document.dencr("AAAA"), "");  // fewer than 16 bytes
}

}  // namespace
