// The table XML files: the writer of the "table" element, saving a table into a file, and the
// readers of a whole document and of one element, the 2DM form included.
#include <cfloat>
#include <string>
#include <utility>
#include <vector>

#include "core/TKI_numberText.h"
#include "core/TKI_pathResolution.h"
#include "core/TKI_replacingFile.h"
#include "core/TKI_xmlFragments.h"
#include "tables/INTEG_table.h"
#include "tables/INTEG_tableReaders.h"
#include "tables/INTEG_tableTexts.h"
#include "xml/TKI_xmlNode.h"
#include "xml/TKI_xmlWrapper.h"
#include "xml/TKI_xmlWriter.h"

namespace {

// Kind of object named in the error reports of saving and reading.
const char* const kTableKind = "TABLE";
const char* const kRootName = "table";
const char* const kFormatVersion = "1.0";
const char* const kDefaultRevision = "1.0";
const char* const kExtension = ".xml";
const char* const kDbg1 = "DBG1";
// Code 250 covers a document that cannot be loaded and a table that cannot be saved. Code 251
// covers a document that loaded but whose content does not suit.
const int kLoadErrorCode = 250;
const int kReadErrorCode = 251;

// The index is the axis number used throughout: it selects the tag name here and the matching
// entry of m_axisId and m_axisDescription. Entry 4 of those two arrays belongs to "return", which
// has no place in this list.
const char* const kAxisNames[] = {"axis0", "axis1", "axis2", "axis3"};
const char* const kReturnName = "return";
const char* const kTwoDmType = "2DM";

// " in table \"<name>\"": the tail of the reader's messages about one table.
std::string inTable(const std::string& name)
{
    return " in table \"" + name + "\"";
}

// The reason of the read error that follows the order report of an axis.
std::string unorderedAxis(int axis)
{
    // The axis number indexes kAxisNames directly, so it must lie between 0 and 3.
    return std::string("Values of ") + kAxisNames[axis] + " are not in strict order";
}

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// An attribute whose value is a name, id or description: entities for the markup characters.
std::string textAttribute(const std::string& name, const std::string& value)
{
    // Texts that come from the user go through here; numbers and method names go straight to
    // xmlAttribute or xmlBraceListAttribute.
    return xmlAttribute(name, xmlAttributeValueText(value));
}

// A saved table must read back to the very nodes and values it holds: nodes one ulp apart
// stay apart, so the axes keep their strict order.
std::string joinNumbers(const double* values, std::size_t count, const char* separator)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += separator;
        text += formatRealShortest(values[i]);
    }
    return text;
}

std::string joinNodes(const std::vector<double>& nodes, int count)
{
    // A negative count becomes 0, and a count larger than the vector is cut to its size, so the
    // data is never read past its end.
    const std::size_t n = count < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(count), nodes.size());
    return joinNumbers(nodes.data(), n, ",");
}

std::string methodList(const std::int32_t* codes, int count)
{
    std::string text;
    // The count is limited to the room in the code arrays. A zero or negative count skips the loop
    // and gives an empty text, which the writer puts between braces as an empty list.
    const int n = std::min(count, static_cast<int>(INTEG_table::kMethodListSize));
    for (int i = 0; i < n; ++i) {
        if (i > 0) text += ",";
        text += interpMethodName(codes[i]);
    }
    return text;
}

// The values in the layout of their dimension: a flat list, rows of Y values per X node, or
// groups of Z blocks per X node. Values the table lacks are not written.
std::string valueList(const INTEG_table& t, long long count)
{
    const std::vector<double>& v = t.m_v;
    // The count is what the axes call for, the vector holds what is really there; the smaller of
    // the two bounds every read below.
    const std::size_t stored = std::min<std::size_t>(static_cast<std::size_t>(count), v.size());
    // Without a second and third axis there is nothing to group, so the numbers stand in one run.
    if (t.m_nz < 1 && t.m_ny < 1) return joinNumbers(v.data(), stored, ",");
    std::string text;
    std::size_t at = 0;
    // Writes the next `length` values as one brace group and moves on by the full length even when
    // fewer were left. With 2 X nodes, 3 Y nodes and only 4 stored values 1 to 4, the first call
    // writes {1, 2, 3}; the second starts at 3, finds one value left and writes {4}.
    auto block = [&](std::size_t length, const char* opening) {
        const std::size_t n = at < stored ? std::min(length, stored - at) : 0;
        text += opening;
        text += joinNumbers(v.data() + at, n, ", ");
        text += "}";
        at += length;
    };
    // X is the outermost loop and the last axis runs fastest. The stored vector is walked strictly
    // in sequence, so a 2 by 3 table puts the value of X node 1 and Y node 2 (counted from 0) at
    // index 1 * 3 + 2 = 5.
    for (int i = 0; i < t.m_nx; ++i) {
        if (i > 0) text += ",";
        // With two axes each X node is a single block of Y values. With three, the X node opens a
        // group of its own that holds one Z block for each Y node.
        if (t.m_nz < 1) {
            block(static_cast<std::size_t>(t.m_ny), "\n\t\t{");
            continue;
        }
        text += "\n\t\t{";
        for (int j = 0; j < t.m_ny; ++j) {
            if (j > 0) text += ", ";
            block(static_cast<std::size_t>(t.m_nz), "\n\t\t\t{");
        }
        text += "}";
    }
    return text;
}

std::string emptyElement(const std::string& name, const std::string& attributes)
{
    // All data of such an element sits in its attributes, so the tag closes itself. The attributes
    // must arrive complete, each with its leading blank.
    return xmlBeginTag(name) + attributes + xmlTagClose(true) + "\n";
}

// One element read into a table: the steps of the element reader over the table's members.
class t_elementReader {
public:
    // Both references must outlive the reader. Messages are appended to the caller's error text,
    // never assigned, so several can add up during one read.
    t_elementReader(INTEG_table& table, std::string& error) : m_t(table), m_error(error) {}

    bool read(TKI_xmlNode* node, bool orderedAxes);

private:
    // Gives false in every case, so that a step can report and leave in one return statement.
    bool fail(const std::string& message)
    {
        m_error += message;
        return false;
    }
    // A message about the table being read: the text, then " in table" and its name.
    bool failInTable(const std::string& message) { return fail(message + inTable(m_t.m_name)); }

    // "interp" or "extrap" into the default, the count and the list.
    bool methods(TKI_xmlNode* node, const char* what, std::int32_t& byDefault, std::int32_t& count,
                 std::int32_t* list);
    // "id", "description" and "value" of an axis or of "return" into entry `entry`.
    bool texts(TKI_xmlNode* node, int entry, std::string& value);
    // The nodes of axis `axis` (1 to 3).
    bool axis(TKI_xmlNode* node, int axis, std::int32_t& count, std::vector<double>& nodes, bool& ascending);
    bool axis0(TKI_xmlNode* node);
    bool values(TKI_xmlNode* node, long long expected);

    INTEG_table& m_t;
    std::string& m_error;
};

// Turns the names into codes: default "LINEAR" with valid "{LINEAR,AKIMA}" gives the default 4,
// the count 2 and the list 4, 8. One unknown name fails the whole element.
bool t_elementReader::methods(TKI_xmlNode* node, const char* what, std::int32_t& byDefault,
                              std::int32_t& count, std::int32_t* list)
{
    // A missing attribute is reported by the check and counts as empty; the read goes on.
    std::string defaultText;
    std::string validText;
    node->attributeCheck("default", defaultText, m_error, true);
    node->attributeCheck("valid", validText, m_error, true);
    // An empty default is accepted as code 0, which lies outside the codes 1 to 8 and so stands
    // for no method.
    if (defaultText.empty()) {
        byDefault = 0;
    } else {
        int code = 0;
        if (!interpMethodCode(defaultText, &code))
            return failInTable(std::string("Invalid default ") + what + " method " + defaultText);
        byDefault = code;
    }
    std::vector<std::string> items;
    splitBraceListAndWipe(validText, items);
    // The lists have room for kMethodListSize codes; a longer list is refused, not cut.
    if (items.size() > static_cast<std::size_t>(INTEG_table::kMethodListSize))
        return failInTable(std::string("Invalid ") + what + " method list (more than 10 entries)");
    // The count is stored before the names are checked. A failure further down leaves it set,
    // which does no harm because the element is read into a working copy that is then dropped.
    count = static_cast<std::int32_t>(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        int code = 0;
        if (!interpMethodCode(items[i], &code))
            return failInTable(std::string("Invalid ") + what + " method " + items[i]);
        list[i] = code;
    }
    return true;
}

// Entry is 0 to 3 for the axes and 4 for "return". The id and the value are required, and the
// value is handed back as raw text for the caller to parse.
bool t_elementReader::texts(TKI_xmlNode* node, int entry, std::string& value)
{
    if (!node->attributeCheck("id", m_t.m_axisId[entry], m_error, true)) return false;
    // Cleared first, because the table may be a copy that still holds an earlier description and
    // this attribute may be missing.
    m_t.m_axisDescription[entry].clear();
    node->attributeCheck("description", m_t.m_axisDescription[entry], m_error, false);
    return node->attributeCheck("value", value, m_error, true);
}

// Reads the single number that ties a table to its place among the members of a 2DM table. It is
// one real, not a brace list.
bool t_elementReader::axis0(TKI_xmlNode* node)
{
    std::string value;
    if (!texts(node, 0, value)) return false;
    if (!parseRealAndWipe(value, &m_t.m_axis0Value)) return failInTable("Invalid axis0 value " + value);
    return true;
}

// Parses, checks and stores the nodes one by one, so the first bad node ends the read with its own
// message. The axis number must be 1 to 3.
bool t_elementReader::axis(TKI_xmlNode* node, int axis, std::int32_t& count, std::vector<double>& nodes,
                           bool& ascending)
{
    std::string value;
    if (!texts(node, axis, value)) return false;
    std::vector<std::string> items;
    splitBraceListAndWipe(value, items);
    // The number of nodes comes from the list itself; no separate count in the document has to
    // agree with it. An empty list gives 0 nodes, and the caller's product of node counts then
    // becomes 0 as well.
    count = static_cast<std::int32_t>(items.size());
    nodes.assign(items.size(), 0.0);
    // The lowest finite double stands in as predecessor of the first node, which has none.
    double previous = -DBL_MAX;
    for (std::size_t i = 0; i < items.size(); ++i) {
        double node_value = 0.0;
        if (!parseRealAndWipe(items[i], &node_value))
            return failInTable(std::string("Invalid ") + kAxisNames[axis] + " value " + items[i]);
        // Positions are counted from 1 here, while the vector index starts at 0. The line number
        // of the element goes along for the order report.
        if (!m_t.checkAxisValueOrder(static_cast<int>(i) + 1, &ascending, &node_value, &previous, m_t.m_name,
                                     axis, node->lineNumber()))
            return failInTable(unorderedAxis(axis));
        nodes[i] = node_value;
        previous = node_value;
    }
    // The direction whatever the order check, as every table reader sets it.
    setAxisDirection(nodes, ascending);
    return true;
}

// Only the number of values is compared with the axes; the nesting of the braces is not. For 2 X
// nodes and 3 Y nodes, "{1,2,3},{4,5,6}" and "1,2,3,4,5,6" both give the same six values in the
// same order, the last axis running fastest.
bool t_elementReader::values(TKI_xmlNode* node, long long expected)
{
    std::string value;
    if (!texts(node, 4, value)) return false;
    std::vector<std::string> items;
    splitBraceListAndWipe(value, items);
    // The comparison comes before m_v is touched and is made in 64 bits, the width of the expected
    // product.
    if (static_cast<long long>(items.size()) != expected)
        return failInTable("Invalid number of return values (expected=" + std::to_string(expected) +
                           ", real= " + std::to_string(items.size()) + ")");
    m_t.m_v.assign(items.size(), 0.0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!parseRealAndWipe(items[i], &m_t.m_v[i])) return failInTable("Invalid return value " + items[i]);
    }
    return true;
}

// Walks the children once, in a fixed order: interp, extrap, axis0, the axes the type calls for,
// then return. The first three may be missing. A tag out of place ends the read, because the next
// step looks only at the current child.
bool t_elementReader::read(TKI_xmlNode* node, bool orderedAxes)
{
    m_t.m_orderedAxesRead = orderedAxes;
    if (!node->attributeCheck("type", m_t.m_type, m_error, true)) return false;
    std::string name;
    if (!node->attributeCheck("name", name, m_error, true)) return false;
    // An empty name attribute keeps the name the table already has. The name is settled this early
    // because the later messages quote it.
    if (!name.empty()) m_t.m_name = name;
    // These attributes may be missing without a report: the description and dates become empty,
    // the version and the revision fall back to their defaults.
    m_t.m_description = node->attribute("description", "");
    m_t.m_cdate = node->attribute("cdate", "");
    m_t.m_mdate = node->attribute("mdate", "");
    m_t.m_version = node->attribute("version", kFormatVersion);
    m_t.m_revision = node->attribute("revision", kDefaultRevision);

    // Stays 0 for a 2DM table, which leaves through its own reader before the number is used.
    int dimension = 0;
    if (m_t.m_type == "1D") {
        dimension = 1;
    } else if (m_t.m_type == "2D") {
        dimension = 2;
    } else if (m_t.m_type == "3D") {
        dimension = 3;
    } else if (m_t.m_type != kTwoDmType) {
        return fail("Invalid dimension " + m_t.m_type + " for " + quoted(m_t.m_name) + " table");
    }

    TKI_xmlNode* child = node->firstChild();
    // The child moves on only when the optional tag was there. Otherwise the same child is offered
    // to the next test.
    if (child->nodeName() == "interp") {
        if (!methods(child, "interpolation", m_t.m_tind, m_t.m_ntin, m_t.m_tin)) return false;
        child = child->nextSiblingElement();
    }
    if (child->nodeName() == "extrap") {
        if (!methods(child, "extrapolation", m_t.m_texd, m_t.m_ntex, m_t.m_tex)) return false;
        child = child->nextSiblingElement();
    }
    // The members of a 2DM table take over its methods, so interp and extrap must have been read
    // before this call. The child passed on is the first element after them.
    if (m_t.type() == kTwoDmType) return m_t.readTableXML2dm_v_1_0(child, m_error, orderedAxes);

    if (child->nodeName() == kAxisNames[0]) {
        if (!axis0(child)) return false;
        child = child->nextSiblingElement();
    }
    // Checks the current child without moving on. It captures child by reference, so it sees every
    // later step of the walk.
    auto expect = [&](const char* name) {
        if (child->nodeName() == name) return true;
        return fail(std::string("Tag \"") + name + "\" not found in table " + quoted(m_t.m_name));
    };
    // The name test must come first: only an element with the right tag may be parsed as that
    // axis.
    if (!expect(kAxisNames[1]) || !axis(child, 1, m_t.m_nx, m_t.m_x, m_t.m_xAscending)) return false;
    // Grows to the product of the node counts of the axes present: 3 X, 2 Y and 4 Z nodes call for
    // 24 return values. A 1D table needs one value per X node.
    long long expected = m_t.m_nx;
    if (dimension >= 2) {
        child = child->nextSiblingElement();
        if (!expect(kAxisNames[2]) || !axis(child, 2, m_t.m_ny, m_t.m_y, m_t.m_yAscending)) return false;
        expected *= m_t.m_ny;
    }
    if (dimension == 3) {
        child = child->nextSiblingElement();
        if (!expect(kAxisNames[3]) || !axis(child, 3, m_t.m_nz, m_t.m_z, m_t.m_zAscending)) return false;
        expected *= m_t.m_nz;
    }
    child = child->nextSiblingElement();
    return expect(kReturnName) && values(child, expected);
}

// "1D", "2D" or "3D" for 1 to 3, "UNKONWN" otherwise.
std::string dimensionText(int dimension)
{
    // Only builds the message for a dimension mismatch; it does not decide whether a dimension is
    // valid.
    if (dimension >= 1 && dimension <= 3) return std::to_string(dimension) + "D";
    return "UNKONWN";
}

}  // namespace

// --- writing ------------------------------------------------------------------------------------

void INTEG_table::writeTableXML(std::string& text)
{
    // Appends one complete element to the text and leaves what is already there, which lets the
    // members of a 2DM table write themselves inside their owner. The order of the children must
    // stay the one the element reader walks through.
    text += xmlBeginTag(kRootName) + xmlAttribute("type", type()) + textAttribute("name", m_name) +
            textAttribute("description", m_description);
    // These four are left out when empty. A version or revision left out reads back as "1.0", not
    // as an empty text.
    const std::pair<const char*, const std::string*> optional[] = {
        {"version", &m_version}, {"cdate", &m_cdate}, {"mdate", &m_mdate}, {"revision", &m_revision}};
    for (const auto& attribute : optional) {
        if (!attribute.second->empty()) text += textAttribute(attribute.first, *attribute.second);
    }
    text += xmlTagClose(false) + "\n";

    // An axis0 value marks a member of a 2DM table. It writes no methods of its own, since the 2DM
    // reader gives each member those of the table around it.
    const bool member = m_axis0Value != kNoAxis0Value;
    if (m_ntin > 0 && !member)
        text += emptyElement("interp", xmlAttribute("default", interpMethodName(m_tind)) +
                                           xmlBraceListAttribute("valid", methodList(m_tin, m_ntin)));
    if (m_ntex > 0 && !member)
        text += emptyElement("extrap", xmlAttribute("default", interpMethodName(m_texd)) +
                                           xmlBraceListAttribute("valid", methodList(m_tex, m_ntex)));
    if (member)
        text += emptyElement(kAxisNames[0], textAttribute("id", m_axisId[0]) +
                                                textAttribute("description", m_axisDescription[0]) +
                                                xmlAttribute("value", formatRealShortest(m_axis0Value)));
    // The arrays of ids and descriptions start with axis0, this list with X, hence the shift by
    // one in the loop below.
    const std::pair<std::int32_t, const std::vector<double>*> axes[] = {{m_nx, &m_x}, {m_ny, &m_y}, {m_nz, &m_z}};
    for (int axis = 1; axis <= 3; ++axis) {
        const auto& nodes = axes[axis - 1];
        if (nodes.first > 0)
            text += emptyElement(kAxisNames[axis], textAttribute("id", m_axisId[axis]) +
                                                       textAttribute("description", m_axisDescription[axis]) +
                                                       xmlBraceListAttribute("value", joinNodes(*nodes.second, nodes.first)));
    }
    // The product is formed in 64 bits: 2000 nodes on each of three axes make 8,000,000,000
    // values, more than a 32-bit integer holds. In the three-axis case the cast must stand on the
    // first factor, so that both multiplications are widened.
    long long count = m_nx;
    if (m_nz > 0) {
        count = static_cast<long long>(m_nx) * m_ny * m_nz;
    } else if (m_ny > 0) {
        count *= m_ny;
    }
    // A table without nodes of its own writes no return element.
    if (count > 0)
        text += emptyElement(kReturnName, textAttribute("id", m_axisId[4]) +
                                              textAttribute("description", m_axisDescription[4]) +
                                              xmlBraceListAttribute("value", valueList(*this, count)));
    // Each member writes its own table element before the closing tag of this one, so the nesting
    // in the text is that of the objects.
    for (INTEG_table& row : m_subTables) {
        row.writeTableXML(text);
        text += "\n";
    }
    text += xmlEndTag(kRootName) + "\n";
}

// The error text is appended to and not reported here; the overload without it does the reporting.
bool INTEG_table::save(const std::string& fileName, std::string& error)
{
    // An empty name saves under the one the table already has. The name is then resolved in place,
    // so m_fileName holds the full path afterwards, even when the write fails.
    if (!fileName.empty() && fileName != m_fileName) m_fileName = fileName;
    m_fileName = INTEG_functions::expandFilePath(m_mainModel, m_fileName);
    m_fileName = expandPathWithExtension(topClass()->manager(), m_fileName.c_str(), kExtension);

    // The text replaces the file once written whole: a failed write keeps the old file.
    TKI_replacingFile file;
    std::string reason;
    if (!file.begin(m_fileName, reason)) {
        error += "File " + m_fileName + " cannot be opened: " + reason;
        logLine(kDbg1, "Cannot save table " + m_name + " in file " + m_fileName + ". File cannot be opened");
        return false;
    }
    // The whole document is built in memory first, and commit receives it in one piece.
    std::string text = xmlDeclaration();
    writeTableXML(text);
    if (!file.commit(text, reason)) {
        error += "File " + m_fileName + " cannot be written: " + reason;
        logLine(kDbg1, "Cannot save table " + m_name + " in file " + m_fileName + ". File cannot be written");
        return false;
    }
    logLine(kDbg1, "Saved table " + m_name + " in file " + m_fileName);
    return true;
}

// Reports under m_fileName, which the call above has already resolved, so the message names the
// path that was really tried.
bool INTEG_table::save(const std::string& fileName)
{
    std::string error;
    if (save(fileName, error)) return true;
    topClass()->runErrReport(kLoadErrorCode, kTableKind, m_fileName.c_str(), error.c_str());
    return false;
}

// --- reading ------------------------------------------------------------------------------------

bool INTEG_table::readTableXML(const std::string& filePath, const std::string& fileName,
                               const std::string& content, int dimension, bool orderedAxes)
{
    TKI_xmlWrapper document;
    std::string error;
    bool loaded = false;
    // A non-empty content is parsed in place of the file, and the path then serves only for
    // messages. An empty content means that the file itself is loaded.
    if (!content.empty()) {
        std::string reason;
        loaded = document.loadString(content, kRootName, kFormatVersion, reason);
        if (!loaded) error = "Bad parsing of file " + filePath + " in deck. Reason: " + reason;
    } else {
        loaded = document.load(filePath, kRootName, kFormatVersion, error);
    }
    if (!loaded) {
        topClass()->runErrReport(kLoadErrorCode, kTableKind, fileName.c_str(), error.c_str());
        return false;
    }
    TKI_xmlNode* root = document.getRoot();
    if (root == nullptr || root->nodeName() != kRootName) {
        topClass()->runErrReport(kReadErrorCode, kTableKind, fileName.c_str(), "tag table not found");
        return false;
    }
    // The table changes only when the whole document suits the caller.
    INTEG_table work(*this);
    if (!work.readTableXML_v_1_0(root, error, orderedAxes)) {
        // The failed copy is dropped, but the order flag asked for is still recorded in this
        // table.
        m_orderedAxesRead = orderedAxes;
        topClass()->runErrReport(kReadErrorCode, kTableKind, fileName.c_str(), error.c_str());
        return false;
    }
    // A dimension below 1 means that the caller accepts any. The check has to wait until the
    // element is read, as only then is the actual dimension known.
    if (dimension >= 1 && work.dimension() != dimension) {
        m_orderedAxesRead = orderedAxes;
        const std::string reason = "Table in file " + filePath + " is type " + dimensionText(dimension) +
                                   " but actual type is " + dimensionText(work.dimension());
        topClass()->runErrReport(kReadErrorCode, kTableKind, fileName.c_str(), reason.c_str());
        return false;
    }
    *this = std::move(work);
    return true;
}

// On success the table is replaced as a whole. On failure its data stays, though its caches are
// gone and the order flag is the new one.
bool INTEG_table::readTableXML_v_1_0(TKI_xmlNode* node, std::string& error, bool orderedAxes)
{
    // The data change: nothing made from the present data stays.
    dropCaches();
    const t_profilerSection section("TABLE.readTableXML_v_1_0", topClass()->perfFlag());
    m_orderedAxesRead = orderedAxes;
    // A null node fails without adding to the error text, so the caller gets no reason in that
    // case.
    if (node == nullptr) return false;
    // Read into a copy, so that a failure leaves nothing half-filled behind.
    INTEG_table work(*this);
    if (!t_elementReader(work, error).read(node, orderedAxes)) return false;
    *this = std::move(work);
    return true;
}

// Takes the first member and reads on through all its following siblings. No sibling at all is not
// an error: the table then ends up with no members.
bool INTEG_table::readTableXML2dm_v_1_0(TKI_xmlNode* node, std::string& error, bool orderedAxes)
{
    // The data change: nothing made from the present data stays.
    dropCaches();
    const t_profilerSection section("TABLE.readTableXML2dm_v_1_0", topClass()->perfFlag());
    // Members are collected here and handed over only after the last one passed, so a failure
    // leaves m_subTables as it was.
    std::vector<INTEG_table> rows;
    // The axis0 values of the members form an axis of their own, checked like the nodes of X, Y
    // and Z and reported as axis 0.
    double previous = -DBL_MAX;
    bool ascending = true;
    int position = 1;
    for (; node != nullptr && !node->isNull(); node = node->nextSiblingElement()) {
        if (node->nodeName() != kRootName) {
            error += "Invalid object found " + m_type + " in " + quoted(m_name) + " table";
            return false;
        }
        // A member has no owner; while it is read its reports go where this table's go.
        INTEG_table row;
        row.setMainModel(m_mainModel);
        const bool read = row.readTableXML_v_1_0(node, error, orderedAxes);
        // Done before the result is looked at, so that it holds for a failed read too.
        row.setMainModel(nullptr);
        if (!read) return false;
        // A member must have X nodes only, and at least one of them.
        if (row.m_nz > 0 || row.m_ny > 0 || row.m_nx < 1) {
            error += "Wrong tables inside a 2DM table (only dimension 1 is allowed)";
            return false;
        }
        // The check takes its value by pointer and gets a copy; the member's own value is used
        // afterwards.
        double parameter = row.m_axis0Value;
        if (!checkAxisValueOrder(position++, &ascending, &parameter, &previous, m_name, 0, node->lineNumber())) {
            error += unorderedAxis(0) + inTable(m_name);
            return false;
        }
        // Turns away a value below its predecessor, whatever the order check accepted. Members
        // with the values 1, 3 and 2 fail here at the latest on the third one, since 3 is greater
        // than 2.
        if (previous > row.m_axis0Value) {
            error += "The value of the first axis must be greater than its predecessor(special 2DM table)";
            return false;
        }
        // Replaces any methods the member's own element gave, so that all members work with the
        // same ones.
        row.m_tind = m_tind;
        row.m_texd = m_texd;
        row.m_ntin = m_ntin;
        row.m_ntex = m_ntex;
        // Bounded by the count and by the room in the arrays, so only the used entries are copied.
        for (int i = 0; i < m_ntin && i < kMethodListSize; ++i) row.m_tin[i] = m_tin[i];
        for (int i = 0; i < m_ntex && i < kMethodListSize; ++i) row.m_tex[i] = m_tex[i];
        previous = row.m_axis0Value;
        rows.push_back(std::move(row));
    }
    m_subTables = std::move(rows);
    return true;
}
