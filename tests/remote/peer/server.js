// Test peer: an OPC UA server on 127.0.0.1 with an ephemeral port (printed as "PORT <n>").
// Options: --encrypted-only keeps the peer's own user-name policies (only encrypted on the None
// endpoint); otherwise a plain user-name policy is added to the None endpoint.
// It exits by itself after 60 s.
"use strict";
const { freePort, runPeer } = require("./common.js");
const {
    OPCUAServer, Variant, DataType, StatusCodes, MessageSecurityMode, SecurityPolicy,
    UserTokenType, UserTokenPolicy, VariantArrayType, nodesets
} = require("node-opcua");

const encryptedOnly = process.argv.includes("--encrypted-only");
const lifetimeArg = process.argv.find((a) => a.startsWith("--token-lifetime="));

setTimeout(() => process.exit(3), 60000).unref();


function sleep(ms) { return new Promise((r) => setTimeout(r, ms)); }

async function main() {
    const port = await freePort();
    const server = new OPCUAServer({
        port,
        hostname: "127.0.0.1",
        alternateHostname: ["127.0.0.1"],
        nodeset_filename: [nodesets.standard],
        // With a secure endpoint beside it, node-opcua offers user names on the None endpoint,
        // but only encrypted with the secure endpoint's policy.
        securityModes: encryptedOnly ? [MessageSecurityMode.None, MessageSecurityMode.SignAndEncrypt]
                                     : [MessageSecurityMode.None],
        securityPolicies: encryptedOnly ? [SecurityPolicy.None, SecurityPolicy.Basic256Sha256]
                                        : [SecurityPolicy.None],
        allowAnonymous: false,
        defaultSecureTokenLifetime: lifetimeArg ? Number(lifetimeArg.split("=")[1]) : undefined,
        userManager: { isValidUser: (user, password) => user === "user1" && password === "quimbelt" },
        serverInfo: { applicationUri: "urn:peer:server" }
    });
    await server.initialize();

    if (!encryptedOnly) {
        for (const endpoint of server.endpoints) {
            for (const description of endpoint.endpointDescriptions()) {
                if (description.securityMode !== MessageSecurityMode.None) continue;
                description.userIdentityTokens.push(new UserTokenPolicy({
                    policyId: "username_plain",
                    tokenType: UserTokenType.UserName,
                    securityPolicyUri: SecurityPolicy.None
                }));
            }
        }
    }

    const addressSpace = server.engine.addressSpace;
    const uris = ["namespace_object", "namespace_information", "namespace_variable", "namespace_method"];
    const spaces = uris.map((uri) => addressSpace.registerNamespace(uri));
    const ns = spaces[2];
    const folder = ns.addFolder(addressSpace.rootFolder.objects, { browseName: "peer" });

    const values = {
        d: new Variant({ dataType: DataType.Double, value: 1.5 }),
        i32: new Variant({ dataType: DataType.Int32, value: -7 }),
        u32: new Variant({ dataType: DataType.UInt32, value: 4000000000 }),
        u16: new Variant({ dataType: DataType.UInt16, value: 65535 }),
        b: new Variant({ dataType: DataType.Byte, value: 200 }),
        s: new Variant({ dataType: DataType.String, value: "hello" }),
        da: new Variant({ dataType: DataType.Double, arrayType: VariantArrayType.Array, value: [1, 2, 3] })
    };
    const types = { d: "Double", i32: "Int32", u32: "UInt32", u16: "UInt16", b: "Byte", s: "String", da: "Double" };
    for (const name of Object.keys(values)) {
        ns.addVariable({
            componentOf: folder,
            nodeId: "s=" + name,
            browseName: name,
            dataType: types[name],
            minimumSamplingInterval: 100,
            valueRank: name === "da" ? 1 : -1,
            accessLevel: "CurrentRead | CurrentWrite",
            userAccessLevel: "CurrentRead | CurrentWrite",
            value: {
                get: () => values[name],
                set: (v) => { values[name] = v; return StatusCodes.Good; }
            }
        });
    }
    // A variable whose writes are answered after 4 s, past the client's 3000 ms time-out.
    ns.addVariable({
        componentOf: folder,
        nodeId: "s=slow",
        browseName: "slow",
        dataType: "Int32",
        minimumSamplingInterval: 100,
        accessLevel: "CurrentRead | CurrentWrite",
        userAccessLevel: "CurrentRead | CurrentWrite",
        value: {
            get: () => new Variant({ dataType: DataType.Int32, value: 1 }),
            set: (v, callback) => { setTimeout(() => callback(null, StatusCodes.Good), 4000); }
        }
    });
    // Counts writes of command-like nodes, so the client's asynchronous writes can be checked.
    let commandWrites = 0;
    ns.addVariable({
        componentOf: folder,
        nodeId: "s=command",
        browseName: "command",
        dataType: "Int32",
        minimumSamplingInterval: 100,
        accessLevel: "CurrentRead | CurrentWrite",
        userAccessLevel: "CurrentRead | CurrentWrite",
        value: {
            get: () => new Variant({ dataType: DataType.Int32, value: commandWrites }),
            set: () => { commandWrites += 1; return StatusCodes.Good; }
        }
    });

    const methodNs = spaces[3];
    const methods = ns.addObject({ organizedBy: addressSpace.rootFolder.objects, browseName: "methods", nodeId: "s=methods" });
    const echo = methodNs.addMethod(methods, {
        nodeId: "s=echo",
        browseName: "echo",
        inputArguments: [{ name: "MyInput", dataType: DataType.String, valueRank: -1 }],
        outputArguments: [{ name: "MyOutput", dataType: DataType.String, valueRank: -1 }]
    });
    echo.bindMethod((inputArguments, context, callback) => {
        const text = inputArguments[0].value;
        callback(null, {
            statusCode: StatusCodes.Good,
            outputArguments: [{ dataType: DataType.String, value: "echo:" + text }]
        });
    });

    const slow = methodNs.addMethod(methods, {
        nodeId: "s=slow",
        browseName: "slow",
        inputArguments: [{ name: "MyInput", dataType: DataType.String, valueRank: -1 }],
        outputArguments: [{ name: "MyOutput", dataType: DataType.String, valueRank: -1 }]
    });
    slow.bindMethod((inputArguments, context, callback) => {
        setTimeout(() => callback(null, {
            statusCode: StatusCodes.Good,
            outputArguments: [{ dataType: DataType.String, value: "late" }]
        }), 4000);
    });

    await server.start();
    process.stdout.write("PORT " + port + "\n");
    process.stdout.write("NAMESPACES " + JSON.stringify(addressSpace.getNamespaceArray().map((n) => n.namespaceUri)) + "\n");
    process.stdin.on("end", async () => { await server.shutdown(0); process.exit(0); });
    process.stdin.resume();
}

runPeer(main);
