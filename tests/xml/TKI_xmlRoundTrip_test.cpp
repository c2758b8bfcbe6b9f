// Every document that loads is written by asString to a text that loads to the same tree. The
// documents are generated (seeded, so a failure can be replayed) from the forms the reader
// accepts and from the awkward ones it used to accept: line feeds right after '<' and inside
// names, backslashes before quotes, entities and numeric references, CDATA sections that hold
// "]]", comments, and a few bytes changed at random.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "xml/TKI_xmlNode.h"
#include "xml/TKI_xmlWrapper.h"

namespace {

class DocumentGenerator {
public:
    explicit DocumentGenerator(unsigned seed) : m_random(seed) {}

    std::string document()
    {
        std::string text;
        if (chance(10))
            text += "\xEF\xBB\xBF";
        text += pick({"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n",
                      "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\" ?>",
                      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"});
        if (chance(20))
            text += "<!DOCTYPE r>\n";
        if (chance(20))
            text += "<!-- before -->\n";
        element(text, 0);
        if (chance(20))
            text += "\n<!-- after -->";
        if (chance(25))
            mutate(text);
        return text;
    }

private:
    bool chance(int percent) { return static_cast<int>(m_random() % 100) < percent; }
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(m_random() % n); }
    std::string pick(std::initializer_list<const char*> items)
    {
        return *(items.begin() + below(items.size()));
    }

    std::string name()
    {
        std::string text;
        const std::size_t pieces = below(4);
        for (std::size_t i = 0; i < pieces; ++i) {
            text += pick({"a", "node", "x1", "-", ".", "_", ":", "!", "?", "=", "'", "\"", "&", "<",
                          "\xC3\xA9", "\n", "b\nc", "enc", "<!--c-->"});
        }
        return text;
    }

    std::string value()
    {
        std::string text;
        const std::size_t pieces = below(5);
        for (std::size_t i = 0; i < pieces; ++i) {
            text += pick({"plain", " ", "\t", "\r", "\n", "&amp;", "&lt;", "&gt;", "&quot;", "&dol;",
                          "&#241;", "&#x20AC;", "&#10;", "&#0;", "&#161;", "&amp;lt;", "&", "\\\"",
                          "\\", "C:\\dir\\", "'", ">", "]]>", "\xC3\xB1", "&#92;"});
        }
        return text;
    }

    std::string blanks()
    {
        return pick({" ", "  ", "\t", "\r\n ", "\n", " \n "});
    }

    void attributes(std::string& text)
    {
        const std::size_t count = below(4);
        for (std::size_t i = 0; i < count; ++i) {
            text += blanks();
            text += chance(70) ? pick({"k", "value", "x-y", "enc", "v\xC3\xA9"}) : name();
            if (chance(20))
                text += " ";
            text += "=";
            if (chance(20))
                text += " ";
            text += "\"" + value() + "\"";
        }
        if (chance(15))
            text += blanks();
    }

    void element(std::string& text, int depth)
    {
        text += "<";
        if (chance(15))
            text += "\n";
        const std::string own = chance(80) ? pick({"r", "item", "a-b", "x.y", "\xC3\xB1"}) : name();
        text += own;
        attributes(text);
        const std::size_t children = depth < 4 ? below(4) : 0;
        if (children == 0 && chance(60)) {
            text += "/>";
            return;
        }
        text += ">";
        for (std::size_t i = 0; i < children; ++i) {
            if (chance(20))
                text += blanks();
            if (chance(10))
                text += "<!-- c -->";
            if (chance(25)) {
                // One draw after the other: the operands of one '+' may be evaluated in any
                // order, and each compiler would generate other documents.
                const std::string content = value();
                text += "<![CDATA[" + content + pick({"", "]", "]]", "x"}) + "]]>";
            } else {
                element(text, depth + 1);
            }
        }
        text += "</";
        if (chance(5))
            text += "\n";
        text += chance(95) ? own : name();
        text += ">";
    }

    void mutate(std::string& text)
    {
        const std::string special = "<>/?!=\"'-[]&\n \\#;x";
        const std::size_t changes = 1 + below(3);
        for (std::size_t k = 0; k < changes && !text.empty(); ++k) {
            const std::size_t at = below(text.size());
            switch (below(3)) {
            case 0: text[at] = special[below(special.size())]; break;
            case 1: text.insert(at, 1, special[below(special.size())]); break;
            default: text.erase(at, 1); break;
            }
        }
    }

    std::mt19937 m_random;
};

bool nameCannotBeWritten(const std::string& name)
{
    return name.find_first_of("\"&<") != std::string::npos;
}

// A value as it reads back once written: XML cannot carry the control characters other than
// tab and line ends, and the writer puts U+FFFD in their place.
std::string asWritten(const std::string& value)
{
    std::string out;
    for (const char c : value) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 && c != '\t' && c != '\n' && c != '\r')
            out += "\xEF\xBF\xBD";
        else
            out.push_back(c);
    }
    return out;
}

// The attributes as the writer keeps them: "enc" belongs to the encryption marker.
std::vector<std::pair<std::string, std::string>> writtenAttributes(TKI_xmlNode* node)
{
    std::vector<std::pair<std::string, std::string>> list;
    for (TKI_xmlAttributeNode* a = node->firstAttribute(); a != nullptr; a = node->nextAttribute()) {
        if (a->name() != "enc")
            list.emplace_back(a->name(), asWritten(a->value()));
    }
    return list;
}

// True when some name of the tree cannot be written.
bool holdsUnwritableName(TKI_xmlNode* root)
{
    std::vector<TKI_xmlNode*> pending{root};
    while (!pending.empty()) {
        TKI_xmlNode* node = pending.back();
        pending.pop_back();
        if (nameCannotBeWritten(node->nodeName()))
            return true;
        for (const auto& attribute : writtenAttributes(node)) {
            if (nameCannotBeWritten(attribute.first))
                return true;
        }
        for (TKI_xmlNode* c = node->firstChild(); !c->isNull(); c = c->nextSiblingElement())
            pending.push_back(c);
    }
    return false;
}

// The first difference between two trees, or "" when they are the same.
std::string difference(TKI_xmlNode* a, TKI_xmlNode* b)
{
    std::vector<std::pair<TKI_xmlNode*, TKI_xmlNode*>> pending{{a, b}};
    while (!pending.empty()) {
        const auto pair = pending.back();
        pending.pop_back();
        TKI_xmlNode* x = pair.first;
        TKI_xmlNode* y = pair.second;
        if (x->nodeName() != y->nodeName())
            return "name '" + x->nodeName() + "' became '" + y->nodeName() + "'";
        if (x->isCDataNode() != y->isCDataNode() ||
            asWritten(x->cDataValue()) != asWritten(y->cDataValue()))
            return "CDATA '" + x->cDataValue() + "' became '" + y->cDataValue() + "'";
        if (writtenAttributes(x) != writtenAttributes(y))
            return "attributes of '" + x->nodeName() + "' changed";
        if (x->childCount() != y->childCount())
            return "children of '" + x->nodeName() + "' changed";
        TKI_xmlNode* cx = x->firstChild();
        TKI_xmlNode* cy = y->firstChild();
        for (; !cx->isNull(); cx = cx->nextSiblingElement(), cy = cy->nextSiblingElement())
            pending.emplace_back(cx, cy);
    }
    return std::string();
}

TEST(XmlRoundTrip, EveryLoadedDocumentWritesToTextThatLoadsToTheSameTree)
{
    DocumentGenerator generator(20240611);
    const int documents = 8000;
    int loaded = 0;
    int refusedNames = 0;
    for (int i = 0; i < documents; ++i) {
        const std::string text = generator.document();
        TKI_xmlWrapper document;
        std::string errors;
        if (!document.loadString(text, "", "", errors))
            continue;
        // Values of an encrypted document are written re-encrypted; they are checked elsewhere.
        if (document.enc())
            continue;
        ++loaded;
        SCOPED_TRACE("document " + std::to_string(i) + ":\n" + text);
        std::string out;
        if (holdsUnwritableName(document.getRoot())) {
            ++refusedNames;
            EXPECT_FALSE(document.asString(false, nullptr, out, errors));
            EXPECT_NE(errors.find("can not be written"), std::string::npos) << errors;
            continue;
        }
        ASSERT_TRUE(document.asString(false, nullptr, out, errors)) << errors;
        TKI_xmlWrapper again;
        ASSERT_TRUE(again.loadString(out, "", "", errors)) << errors << "\nwritten:\n" << out;
        EXPECT_EQ(again.isUTF_8(), document.isUTF_8());
        EXPECT_EQ(difference(document.getRoot(), again.getRoot()), "") << "written:\n" << out;
        // Writing what was read back gives the same text.
        std::string second;
        ASSERT_TRUE(again.asString(false, nullptr, second, errors)) << errors;
        EXPECT_EQ(second, out);
    }
    std::printf("%d documents, %d loaded, %d with names that cannot be written\n", documents,
                loaded, refusedNames);
    // The generator must reach both kinds of document often enough to mean something.
    EXPECT_GT(loaded, documents / 5);
    EXPECT_GT(refusedNames, 100);
    EXPECT_GT(loaded - refusedNames, documents / 8);
}

}  // namespace
