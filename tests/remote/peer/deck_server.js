// Peer for the deck server's benchmark: a node-opcua server with the nodes a deck's server has
// where the benchmark looks (namespaces 2 to 8 with the deck's URIs, the folder
// "server_methods", the Double variable "WFCMD" in "namespace_variable" and "method_getbus" in
// "namespace_method", which answers R items of a bus request from its own values as the deck
// does). On 127.0.0.1 with an ephemeral port, printed as "PORT <n>"; it ends when its standard
// input closes, or after 120 s.
"use strict";
const { freePort, plainLoginServer, serveUntilInputCloses, runPeer } = require("./common.js");
const { Variant, DataType, StatusCodes } = require("node-opcua");

setTimeout(() => process.exit(3), 120000).unref();


async function main() {
    const port = await freePort();
    const server = await plainLoginServer(port, "user1", "quimbelt");

    const addressSpace = server.engine.addressSpace;
    const spaces = ["namespace_object", "namespace_information", "namespace_variable", "namespace_method",
        "namespace_command", "namespace_parameter", "namespace_diagnosis"].map((uri) => addressSpace.registerNamespace(uri));
    const [object, , variable, method] = spaces;
    const variables = object.addFolder(addressSpace.rootFolder.objects, { browseName: "server_variables", nodeId: "s=server_variables" });
    const methods = object.addObject({ organizedBy: addressSpace.rootFolder.objects, browseName: "server_methods",
        nodeId: "s=server_methods" });

    const values = { WFCMD: 0.5, N: 12000, WFA: 0.5, T4: 1397.4, FN: 16.363 };
    variable.addVariable({
        organizedBy: variables,
        nodeId: "s=WFCMD",
        browseName: "WFCMD",
        dataType: "Double",
        minimumSamplingInterval: 100,
        accessLevel: "CurrentRead | CurrentWrite",
        userAccessLevel: "CurrentRead | CurrentWrite",
        value: {
            get: () => new Variant({ dataType: DataType.Double, value: values.WFCMD }),
            set: (v) => { values.WFCMD = v.value; return StatusCodes.Good; }
        }
    });

    const getbus = method.addMethod(methods, {
        nodeId: "s=method_getbus",
        browseName: "method_getbus",
        inputArguments: [{ name: "MyInput", dataType: DataType.String, valueRank: -1 }],
        outputArguments: [{ name: "MyOutput", dataType: DataType.String, valueRank: -1 }]
    });
    getbus.bindMethod((inputArguments, context, callback) => {
        const items = String(inputArguments[0].value).split("*").filter((p) => p.length)
            .map((p) => p.split(";").filter((f) => f.length).map((f) => f.trim()))
            .filter((f) => f.length === 2 && f[0] === "R");
        const reply = items.map((f) => "R;" + f[1] + ";" + String(values[f[1]] === undefined ? 0 : values[f[1]]));
        callback(null, {
            statusCode: items.length ? StatusCodes.Good : StatusCodes.BadInternalError,
            outputArguments: [{ dataType: DataType.String, value: reply.join("*") }]
        });
    });

    await serveUntilInputCloses(server, port);
}

runPeer(main);
