// The binary encoding against node-opcua's (tests/remote/peer/encode.js, run once per test
// program), and the decoder's bounds on malformed input.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "peer_process.h"
#include "remote/ua/structures.h"

using namespace ua;

namespace {

// Compares the binary encoding of OPC UA values with the bytes node-opcua produces for the same
// values, and feeds malformed bytes to the decoder. The peer script runs once, on first use, and
// its printed lines become tables of hex strings and status codes that the fixture tests share.
// Each value is looked up by name, encoded, compared as hex, then decoded from the peer's bytes
// and encoded again. The decoder tests need no peer: they write their input as hex and check the
// status returned for bad lengths, deep nesting and oversized arrays.
std::string toHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The bytes must be unsigned here: 0xC3 gives the indices 12 and 3, while a signed char would
    // make the shifted index negative.
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// Takes two digits at a time, so "0c05" becomes the bytes 0x0C and 0x05. A single digit left at
// the end is ignored, and std::stoi throws when a pair does not start with a hex digit.
std::string fromHex(const std::string& hex)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

struct PeerTables {
    std::map<std::string, std::string> encodings;  // name -> hex
    std::map<std::string, StatusCode> statusCodes;
};

// The function-local static is filled by the first call and reused by later ones, so node starts
// once per test program. The lines are parsed only after the peer has finished, when its output is
// complete.
const PeerTables& peerTables()
{
    static PeerTables tables = [] {
        PeerTables t;
        uatest::PeerProcess peer("encode.js", {});
        while (!peer.finished()) peer.poll(50);
        for (const std::string& line : peer.lines()) {
            // The name starts at 9, after "ENCODING ". For "ENCODING variant.byte 03c8" the next
            // space is at 21, which gives the name "variant.byte" and the hex "03c8". On other
            // lines the position found here is not used.
            std::size_t space = line.find(' ', 9);
            if (line.compare(0, 9, "ENCODING ") == 0)
                t.encodings[line.substr(9, space - 9)] = line.substr(space + 1);
            if (line.compare(0, 7, "STATUS ") == 0) {
                // "STATUS " is shorter, so the space is searched again from 7. std::stoul reads
                // base 10 here, so the peer has to print its codes in decimal.
                space = line.find(' ', 7);
                t.statusCodes[line.substr(7, space - 7)] = static_cast<StatusCode>(std::stoul(line.substr(space + 1)));
            }
        }
        return t;
    }();
    return tables;
}

// DateTime counts 100 ns steps from 1601, so a millisecond is 10000 steps and the constant is the
// distance from 1601 to 1970. For example, 1714564800250 becomes 133590384002500000.
DateTime utcMs(std::int64_t unixMs) { return unixMs * 10000 + 116444736000000000LL; }

// Must stay equal to the Guid the peer encodes. The first three fields travel in little-endian
// order, so data1 appears as 91 2b 96 72, while data4 keeps its byte order.
Guid sampleGuid()
{
    Guid g;
    g.data1 = 0x72962B91;
    g.data2 = 0xFA75;
    g.data3 = 0x4AE6;
    g.data4 = {0x8D, 0x28, 0xB4, 0x04, 0xDC, 0x7D, 0xAF, 0x63};
    return g;
}

class EncodingLikePeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!uatest::peerAvailable()) GTEST_SKIP() << "node-opcua peer not installed";
        // Stops here when the peer printed no encodings, so that a script that failed to run shows
        // as one clear cause and not as many missing names.
        ASSERT_FALSE(peerTables().encodings.empty());
    }

    // Our encoding equals the peer's, and ours decodes the peer's bytes back to the value.
    template <class T> void expectSame(const std::string& name, const T& value)
    {
        SCOPED_TRACE(name);
        auto it = peerTables().encodings.find(name);
        // Fatal, because the lines below dereference the iterator; it fails when the peer printed
        // no encoding under this name.
        ASSERT_NE(it, peerTables().encodings.end());
        EXPECT_EQ(toHex(encodeToBytes(value)), it->second);
        T decoded;
        ASSERT_EQ(decodeFromBytes(fromHex(it->second), decoded), status::Good);
        // The decoded value is judged by encoding it again, so a field lost in decoding shows up
        // as a difference in the hex.
        EXPECT_EQ(toHex(encodeToBytes(decoded)), it->second);
    }
};

TEST_F(EncodingLikePeer, Variants)
{
    // The names are the keys the peer prints, so a new case needs its counterpart in encode.js.
    // The matrix passes six values in one flat list with the dimensions 2 and 3.
    const std::pair<const char*, Variant> cases[] = {
        {"variant.boolean", Variant::scalar<TypeId::Boolean>(1)},
        {"variant.sbyte", Variant::scalar<TypeId::SByte>(-5)},
        {"variant.byte", Variant::scalar<TypeId::Byte>(200)},
        {"variant.int16", Variant::scalar<TypeId::Int16>(-300)},
        {"variant.uint16", Variant::scalar<TypeId::UInt16>(65535)},
        {"variant.int32", Variant::scalar<TypeId::Int32>(-7)},
        {"variant.uint32", Variant::scalar<TypeId::UInt32>(4000000000u)},
        {"variant.float", Variant::scalar<TypeId::Float>(1.5f)},
        {"variant.double", Variant::scalar<TypeId::Double>(3.25)},
        {"variant.string", Variant::scalar<TypeId::String>("h\xC3\xA9llo")},
        {"variant.emptyString", Variant::scalar<TypeId::String>("")},
        {"variant.byteString", Variant::scalar<TypeId::ByteString>(std::string("\x01\x02\xFF", 3))},
        {"variant.statusCode", Variant::scalar<TypeId::StatusCode>(status::BadTimeout)},
        {"variant.nodeId", Variant::scalar<TypeId::NodeId>(NodeId::string(2, "TIME"))},
        {"variant.qualifiedName", Variant::scalar<TypeId::QualifiedName>({3, "x"})},
        {"variant.localizedText", Variant::scalar<TypeId::LocalizedText>({"en-US", "A String"})},
        {"variant.doubleArray", Variant::array<TypeId::Double>({1, 2, 3})},
        {"variant.stringArray", Variant::array<TypeId::String>({"a", "", "c"})},
        {"variant.emptyArray", Variant::array<TypeId::Int32>({})},
        {"variant.matrix", Variant::array<TypeId::Int32>({1, 2, 3, 4, 5, 6}, {2, 3})},
        {"variant.empty", Variant()},
    };
    for (const auto& c : cases) expectSame(c.first, c.second);
}

TEST_F(EncodingLikePeer, NodeIdsInEveryForm)
{
    // The numbers select the form: namespace 0 with an id up to 255 fits two bytes, and a
    // namespace up to 255 with an id up to 65535 fits four. 300 and 70000 exceed both limits and
    // need the full numeric form.
    expectSame("nodeId.twoByte", NodeId::numeric(0, 5));
    expectSame("nodeId.fourByte", NodeId::numeric(1, 300));
    expectSame("nodeId.numeric", NodeId::numeric(300, 70000));
    expectSame("nodeId.string", NodeId::string(2, "server_variables"));
    expectSame("nodeId.guid", NodeId::fromGuid(1, sampleGuid()));
    expectSame("nodeId.opaque", NodeId::opaque(1, "\x01\x02\x03"));
    // With a namespace URI the peer writes the numeric id in its long form; both forms read back
    // as the same id.
    ExpandedNodeId withUri;
    withUri.nodeId = NodeId::numeric(0, 42);
    withUri.namespaceUri = "urn:x";
    ExpandedNodeId theirs;
    ASSERT_EQ(decodeFromBytes(fromHex(peerTables().encodings.at("expandedNodeId.uri")), theirs), status::Good);
    EXPECT_TRUE(theirs == withUri);
    ExpandedNodeId ours;
    ASSERT_EQ(decodeFromBytes(encodeToBytes(withUri), ours), status::Good);
    EXPECT_TRUE(ours == withUri);
    ExpandedNodeId withServer;
    withServer.nodeId = NodeId::string(2, "a");
    withServer.serverIndex = 5;
    expectSame("expandedNodeId.server", withServer);
}

TEST_F(EncodingLikePeer, LocalizedTextDataValueAndArgument)
{
    expectSame("localizedText.both", LocalizedText{"en-US", "A String"});
    expectSame("localizedText.text", LocalizedText{"", "only"});
    expectSame("localizedText.empty", LocalizedText{});

    DataValue value;
    // A DataValue starts with a mask byte telling which fields follow, so the has... flags must be
    // set along with the fields. The stamped value below has value, source and server time: 0x01 +
    // 0x04 + 0x08 = 0x0d.
    value.hasValue = true;
    value.value.setScalar<TypeId::Double>(3.25);
    expectSame("dataValue.value", value);
    DataValue bad;
    bad.hasStatus = true;
    bad.status = status::BadNodeIdUnknown;
    expectSame("dataValue.status", bad);
    DataValue stamped;
    stamped.hasValue = true;
    stamped.value.setScalar<TypeId::Int32>(-7);
    stamped.hasSourceTimestamp = true;
    stamped.sourceTimestamp = utcMs(1714564800250);
    stamped.hasServerTimestamp = true;
    stamped.serverTimestamp = utcMs(1714564801000);
    expectSame("dataValue.timestamps", stamped);

    Argument scalar;
    scalar.name = "MyInput";
    scalar.dataType = NodeId::numeric(0, id::String);
    // A value rank of -1 means a scalar and 1 an array of one dimension; the array below also
    // gives its length, 4.
    scalar.valueRank = -1;
    scalar.description = {"en-US", "A String"};
    expectSame("argument.scalar", scalar);
    Argument array;
    array.name = "values";
    array.dataType = NodeId::numeric(0, id::Double);
    array.valueRank = 1;
    array.arrayDimensions = {4};
    array.description = {"", "four reals"};
    expectSame("argument.array", array);
}

TEST_F(EncodingLikePeer, StatusCodesEqualThePeersTable)
{
    const auto& theirs = peerTables().statusCodes;
    // Walks our own table, so the peer may know further codes, but each of ours must exist there
    // with the same number.
    for (const auto& ours : statusCodeTable()) {
        SCOPED_TRACE(ours.first);
        auto it = theirs.find(ours.first);
        ASSERT_NE(it, theirs.end());
        EXPECT_EQ(it->second, ours.second);
    }
    // The low 16 bits carry additional information and must not hide the name. A code without a
    // name is given as eight hex digits.
    EXPECT_EQ(statusCodeName(status::BadTimeout | 0x0400), "BadTimeout");
    EXPECT_EQ(statusCodeName(0x80FF0000u), "0x80FF0000");
}

// ---- the decoder on malformed input ----

TEST(BinaryDecoder, RefusesWhatDoesNotFit)
{
    struct Case { const char* name; std::string bytes; StatusCode expected; };
    // The first byte holds the type in its low six bits, 0x80 for an array and 0x40 for
    // dimensions: 0c is a String, 8b an array of Double. The truncated string announces 5 bytes
    // and brings 3. A length of -1 would be a null string, so the negative case uses -2. The array
    // count of 2 needs 16 bytes where 8 follow.
    const Case cases[] = {
        {"truncated string", fromHex("0c05000000616263"), status::BadDecodingError},
        {"negative string length", fromHex("0cfeffffff"), status::BadDecodingError},
        {"huge string length", fromHex("0cffffff7f"), status::BadDecodingError},
        {"huge array count", fromHex("8bffffff7f"), status::BadDecodingError},
        {"array count beyond the bytes", fromHex("8b0200000000000000000000f03f"), status::BadDecodingError},
        {"negative array count", fromHex("8bfeffffff"), status::BadDecodingError},
        {"diagnostic info in a variant", fromHex("1900"), status::BadDecodingError},
        {"unknown type id", fromHex("1f00"), status::BadDecodingError},
        {"scalar variant of a variant", fromHex("1800"), status::BadDecodingError},
        {"dimensions that do not match", fromHex("c6020000000100000002000000010000000300000000"), status::BadDecodingError},
        {"unknown node id form", fromHex("110700"), status::BadDecodingError},
        {"trailing bytes", fromHex("0101ff"), status::BadDecodingError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Variant v;
        EXPECT_EQ(decodeFromBytes(c.bytes, v), c.expected);
        // A refused input must leave nothing half decoded in the caller's variable.
        EXPECT_TRUE(v.isEmpty());
    }
}

TEST(BinaryDecoder, StopsNestingAtDepth32)
{
    // A Variant array holding one Variant array holding one ... : 40 levels.
    std::string nested;
    // 98 is an array (0x80) of Variant (24) and 01000000 its count of 1, so each round adds one
    // level in five bytes. The final 00 is the empty Variant at the centre; 201 bytes thus nest 40
    // deep, past the limit of 32.
    for (int i = 0; i < 40; ++i) nested += fromHex("9801000000");
    nested += fromHex("00");
    Variant v;
    EXPECT_EQ(decodeFromBytes(nested, v), status::BadEncodingLimitsExceeded);
    // 20 levels decode.
    std::string shallow;
    for (int i = 0; i < 20; ++i) shallow += fromHex("9801000000");
    shallow += fromHex("00");
    EXPECT_EQ(decodeFromBytes(shallow, v), status::Good);
    // Encoding must give back the same bytes, which shows that none of the 20 levels was dropped.
    EXPECT_EQ(toHex(encodeToBytes(v)), toHex(shallow));
}

TEST(BinaryDecoder, ArraysOfLargeObjectsAreBoundedByTheInput)
{
    // 4 million empty Variants in 4 MB would need hundreds of MB of objects.
    std::string many = fromHex("9800093d00") + std::string(4000000, '\0');
    Variant v;
    // The count 00093d00 is 4000000 in little-endian order, and as many one-byte elements really
    // follow. A check of the count against the remaining bytes therefore passes, and it takes a
    // separate limit to refuse the array, hence a status other than BadDecodingError.
    EXPECT_EQ(decodeFromBytes(many, v), status::BadEncodingLimitsExceeded);
}

}  // namespace
