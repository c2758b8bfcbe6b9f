// Test peer: prints node-opcua's binary encodings of a fixed set of values ("ENCODING <name>
// <hex>" lines) and its status code table ("STATUS <name> <value>" lines).
"use strict";
const { BinaryStream } = require("node-opcua-binary-stream");
const { encodeNodeId, encodeExpandedNodeId } = require("node-opcua-basic-types");
const {
    Variant, DataType, VariantArrayType, LocalizedText, DataValue, StatusCodes, Argument,
    coerceNodeId, QualifiedName, makeNodeId, NodeIdType
} = require("node-opcua");
const { ExpandedNodeId } = require("node-opcua-nodeid");

function hexOf(encode) {
    const stream = new BinaryStream(1 << 16);
    encode(stream);
    return stream.buffer.subarray(0, stream.length).toString("hex");
}
const out = (name, hex) => process.stdout.write("ENCODING " + name + " " + hex + "\n");
const encodeObject = (name, object) => out(name, hexOf((s) => object.encode(s)));

const variants = {
    boolean: new Variant({ dataType: DataType.Boolean, value: true }),
    sbyte: new Variant({ dataType: DataType.SByte, value: -5 }),
    byte: new Variant({ dataType: DataType.Byte, value: 200 }),
    int16: new Variant({ dataType: DataType.Int16, value: -300 }),
    uint16: new Variant({ dataType: DataType.UInt16, value: 65535 }),
    int32: new Variant({ dataType: DataType.Int32, value: -7 }),
    uint32: new Variant({ dataType: DataType.UInt32, value: 4000000000 }),
    float: new Variant({ dataType: DataType.Float, value: 1.5 }),
    double: new Variant({ dataType: DataType.Double, value: 3.25 }),
    string: new Variant({ dataType: DataType.String, value: "h\u00e9llo" }),
    emptyString: new Variant({ dataType: DataType.String, value: "" }),
    byteString: new Variant({ dataType: DataType.ByteString, value: Buffer.from([1, 2, 255]) }),
    statusCode: new Variant({ dataType: DataType.StatusCode, value: StatusCodes.BadTimeout }),
    nodeId: new Variant({ dataType: DataType.NodeId, value: coerceNodeId("ns=2;s=TIME") }),
    qualifiedName: new Variant({ dataType: DataType.QualifiedName, value: new QualifiedName({ namespaceIndex: 3, name: "x" }) }),
    localizedText: new Variant({ dataType: DataType.LocalizedText, value: new LocalizedText({ locale: "en-US", text: "A String" }) }),
    doubleArray: new Variant({ dataType: DataType.Double, arrayType: VariantArrayType.Array, value: [1, 2, 3] }),
    stringArray: new Variant({ dataType: DataType.String, arrayType: VariantArrayType.Array, value: ["a", "", "c"] }),
    emptyArray: new Variant({ dataType: DataType.Int32, arrayType: VariantArrayType.Array, value: [] }),
    matrix: new Variant({ dataType: DataType.Int32, arrayType: VariantArrayType.Matrix, value: [1, 2, 3, 4, 5, 6], dimensions: [2, 3] }),
    empty: new Variant({ dataType: DataType.Null })
};
for (const [name, v] of Object.entries(variants)) encodeObject("variant." + name, v);

const nodeIds = {
    twoByte: "ns=0;i=5",
    fourByte: "ns=1;i=300",
    numeric: "ns=300;i=70000",
    string: "ns=2;s=server_variables",
    guid: "ns=1;g=72962B91-FA75-4AE6-8D28-B404DC7DAF63",
    opaque: "ns=1;b=AQID"
};
for (const [name, text] of Object.entries(nodeIds)) out("nodeId." + name, hexOf((s) => encodeNodeId(coerceNodeId(text), s)));
out("expandedNodeId.uri", hexOf((s) => encodeExpandedNodeId(new ExpandedNodeId(NodeIdType.NUMERIC, 42, 0, "urn:x", 0), s)));
out("expandedNodeId.server", hexOf((s) => encodeExpandedNodeId(new ExpandedNodeId(NodeIdType.STRING, "a", 2, null, 5), s)));

encodeObject("localizedText.both", new LocalizedText({ locale: "en-US", text: "A String" }));
encodeObject("localizedText.text", new LocalizedText({ text: "only" }));
encodeObject("localizedText.empty", new LocalizedText({}));

encodeObject("dataValue.value", new DataValue({ value: variants.double }));
encodeObject("dataValue.status", new DataValue({ statusCode: StatusCodes.BadNodeIdUnknown }));
encodeObject("dataValue.timestamps", new DataValue({
    value: variants.int32,
    statusCode: StatusCodes.Good,
    sourceTimestamp: new Date(Date.UTC(2024, 4, 1, 12, 0, 0, 250)),
    serverTimestamp: new Date(Date.UTC(2024, 4, 1, 12, 0, 1, 0))
}));

encodeObject("argument.scalar", new Argument({
    name: "MyInput", dataType: coerceNodeId("i=12"), valueRank: -1,
    description: new LocalizedText({ locale: "en-US", text: "A String" })
}));
encodeObject("argument.array", new Argument({
    name: "values", dataType: coerceNodeId("i=11"), valueRank: 1, arrayDimensions: [4],
    description: new LocalizedText({ text: "four reals" })
}));

for (const [name, value] of Object.entries(StatusCodes)) {
    if (value && typeof value.value === "number") process.stdout.write("STATUS " + name + " " + value.value + "\n");
}
