/*
 * Document side of the XML layer: loading, compatibility checks and the cipher for attribute
 * values. Each load first drops the old tree and flags, lets TKI_xmlTextParser fill this object,
 * and only then looks at the root's version and name. The nodes point back to their document,
 * which the writing code asks for its flags and for encr and dencr.
 */
#include "xml/TKI_xmlWrapper.h"

#include "core/TKI_aesKey.h"
#include "core/TKI_crypto_aes.h"
#include "core/TKI_files.h"
#include "core/TKI_numberText.h"
#include "xml/TKI_xmlNode.h"
#include "xml/TKI_xmlParser.h"
#include "xml/TKI_xmlWriter.h"

TKI_xmlWrapper::TKI_xmlWrapper() : m_aes(new TKI_crypto_aes())
{
    m_aes->setKey(builtinAesKeyText());
}

// Defined here because the header only forward-declares the types held by the unique_ptr members.
// The tree goes first; by default m_aes, declared last, would be destroyed before the nodes.
TKI_xmlWrapper::~TKI_xmlWrapper()
{
    m_root.reset();
    m_aes.reset();
}

bool TKI_xmlWrapper::createRootNode()
{
    // Any previous tree is freed here, so node pointers obtained from it become invalid.
    m_root.reset(new TKI_xmlNode(nullptr, false, this));
    return true;
}

void TKI_xmlWrapper::startLoad()
{
    // What a document holds and how its values are read is decided by the text read now, not
    // by an earlier one.
    m_root.reset();
    // Only the flags that describe the content read are reset; m_encOut and the encoding hook keep
    // their values across loads.
    m_utf8 = true;
    m_enc = false;
}

bool TKI_xmlWrapper::loadString(const std::string& text, const std::string& /*rootName*/,
                                const std::string& /*version*/, std::string& errors)
{
    startLoad();
    return TKI_xmlTextParser::parseDocument(*this, text, errors);
}

namespace {

// The version check of load: "" when the root's version is compatible with the required one
// (same major number, minor number not above it), otherwise the message.
std::string checkVersion(TKI_xmlNode& root, const std::string& version)
{
    const std::string expected = " A version compatible with '" + version + "' is expected.\n";
    TKI_xmlAttributeNode* attribute = root.getAttribute("version");
    if (attribute == nullptr) {
        return "XML file has no version attribute in its root." + expected;
    }
    const std::string fileVersion = attribute->value(&root);
    if (fileVersion.empty()) {
        return "XML file version attribute is empty." + expected;
    }
    int fileMajor = 0, fileMinor = 0, filePatch = 0;
    if (!parseVersionNumbers(fileVersion, fileMajor, fileMinor, filePatch)) {
        return "Problems reading XML file version\n";
    }
    int major = 0, minor = 0, patch = 0;
    if (!parseVersionNumbers(version, major, minor, patch)) {
        return "Problems reading required version\n";
    }
    // The patch number is not compared. With "1.2" required, a file with "1.1" passes, while "1.3"
    // and "2.0" are refused.
    if (fileMajor != major || fileMinor > minor) {
        return "XML file version is '" + fileVersion + "' and should be '" + version + "'\n";
    }
    return std::string();
}

}  // namespace

bool TKI_xmlWrapper::load(const std::string& path, const std::string& rootName,
                          const std::string& version, std::string& errors)
{
    try {
        // A file that cannot be read leaves no tree of an earlier load behind either.
        startLoad();
        std::string text;
        if (!readFileToString(path, text)) {
            errors = "Unable to load '" + path + "': " + fileReadFailure(path);
            return false;
        }
        std::string messages;
        if (!loadString(text, rootName, version, messages)) {
            errors = "Problems reading file '" + path + "'.\n" + messages;
            return false;
        }
        if (!m_root) {
            errors = TKI_xmlNoRootMessage;
            return false;
        }
        // Both checks run even if the first fails, and the name message then replaces the version
        // message. The tree stays loaded in either case, so a false result does not mean getRoot()
        // is null.
        bool ok = true;
        if (!version.empty()) {
            const std::string message = checkVersion(*m_root, version);
            if (!message.empty()) {
                errors = message;
                ok = false;
            }
        }
        if (!rootName.empty() && m_root->nodeName() != rootName) {
            errors = "XML file type is '" + m_root->nodeName() + "' and should be '" + rootName +
                     "'\n";
            ok = false;
        }
        return ok;
    } catch (...) {
        errors = "Exception reading file '" + path + "'\n";
        return false;
    }
}

std::string TKI_xmlWrapper::encr(const std::string& text)
{
    std::string cipher;
    m_aes->encrypt(text, cipher);
    return cipher;
}

std::string TKI_xmlWrapper::dencr(const std::string& text)
{
    std::string plain;
    // The empty result also stands for an empty plain text, so callers cannot tell the two apart.
    if (!m_aes->decrypt(text, plain)) {
        return std::string();
    }
    return plain;
}
