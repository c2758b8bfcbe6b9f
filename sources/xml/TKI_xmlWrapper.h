#pragma once
// An XML document of the runtime's own XML layer: it owns one tree of TKI_xmlNode elements,
// reads it from a file or a text (a strict subset of XML 1.0: a header first, attributes in
// double quotes, no character data, text only in CDATA sections) and writes it back. Attribute
// values may be held and written AES-encrypted; the document's cipher is keyed with the
// runtime's AES key.
#include <memory>
#include <string>

#include "core/ZELINT_export.h"

class TKI_crypto_aes;
class TKI_xmlNode;

// A function without arguments that returns a text (kept by setEncoding and asString).
typedef std::string (*TKI_xmlEncodingHook)();

class ZELINT_API TKI_xmlWrapper {
public:
    TKI_xmlWrapper();
    virtual ~TKI_xmlWrapper();
    TKI_xmlWrapper(const TKI_xmlWrapper&) = delete;
    TKI_xmlWrapper& operator=(const TKI_xmlWrapper&) = delete;

    // Reads the file, parses it and, when they are given, checks the root element's name and
    // its "version" attribute (same major number, minor number not above the required one).
    bool load(const std::string& path, const std::string& rootName, const std::string& version,
              std::string& errors);
    // Parses a text; rootName and version are not examined.
    bool loadString(const std::string& text, const std::string& rootName,
                    const std::string& version, std::string& errors);

    // The root element, or null in an empty document.
    TKI_xmlNode* getRoot() { return m_root.get(); }
    // Makes a new empty element (no parent, this document) the root; true.
    bool createRootNode();

    void setUTF_8() { m_utf8 = true; }
    void setISO_8859_1() { m_utf8 = false; }
    bool isUTF_8() const { return m_utf8; }

    // --- writing -------------------------------------------------------------------------
    // The whole document as text (layout and refusals in TKI_xmlWriter.h); sets the document's
    // encOut flag to the argument. On failure `out` is empty.
    bool asString(bool encOut, TKI_xmlEncodingHook hook, std::string& out, std::string& errors);
    // Writes the same text into a file, with the document's current encOut flag. The text
    // replaces the file once written whole (core/TKI_replacingFile.h): a document that cannot be
    // written, or a file that cannot take it, leaves the file untouched; the messages then name
    // the file and the system's reason.
    bool save(const std::string& path, std::string& errors);
    void setEncoding(TKI_xmlEncodingHook hook) { m_encodingHook = hook; }
    TKI_xmlEncodingHook encodingHook() const { return m_encodingHook; }

    // --- diagnostics ---------------------------------------------------------------------
    bool test(std::string& inPath, std::string& outPath, std::string& rootName);
    bool test_printNode(TKI_xmlNode* node, int& depth);
    bool test_goThroughtNode(TKI_xmlNode* node, int& depth);

    // --- node paths ----------------------------------------------------------------------
    // The node that the path ("name##name", a level "name&&attribute&&value") leads to from
    // node, or null; failures are printed to standard output.
    static TKI_xmlNode* goThroughtNode(TKI_xmlNode* node, const std::string& path);

    // --- encrypted values ----------------------------------------------------------------
    bool enc() const { return m_enc; }
    void setEnc(bool on) { m_enc = on; }
    bool encOut() const { return m_encOut; }
    void setEncOut(bool on) { m_encOut = on; }
    // The cipher text of a text with the document's key, whatever the flags.
    std::string encr(const std::string& text);
    // The plain text of a cipher text; "" when it cannot be decrypted.
    std::string dencr(const std::string& text);

private:
    friend class TKI_xmlTextParser;

    // Releases the tree and sets the encoding and encryption flags back to those of a new
    // document, as every load does first.
    void startLoad();
    // The header and the tree as written; false (with the message) without a root, with a root
    // without name, or with a name that cannot be written.
    bool documentText(std::string& text, std::string& errors);

    std::unique_ptr<TKI_xmlNode> m_root;
    bool m_utf8 = true;
    bool m_enc = false;
    bool m_encOut = false;
    TKI_xmlEncodingHook m_encodingHook = nullptr;
    std::unique_ptr<TKI_crypto_aes> m_aes;
};
