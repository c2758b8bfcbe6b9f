// Test peer: a node-opcua client that runs one scenario against a server and prints its findings
// as "RESULT <json>" lines. Usage: node client.js <endpoint url> <scenario> [options]
// It exits by itself after 60 s.
"use strict";
const {
    OPCUAClient, MessageSecurityMode, SecurityPolicy, AttributeIds, DataType, Variant,
    BrowseDirection, StatusCodes, makeNodeId, UserTokenType, coerceNodeId
} = require("node-opcua");
const { measure } = require("./common.js");

setTimeout(() => process.exit(3), 60000).unref();

const [url, scenario, ...options] = process.argv.slice(2);
const option = (name, fallback) => {
    const found = options.find((o) => o.startsWith("--" + name + "="));
    return found ? found.slice(name.length + 3) : fallback;
};
const print = (name, value) => process.stdout.write("RESULT " + JSON.stringify({ name, value }) + "\n");

function makeClient(extra) {
    return OPCUAClient.create(Object.assign({
        applicationName: "peer-client",
        endpointMustExist: false,
        securityMode: MessageSecurityMode.None,
        securityPolicy: SecurityPolicy.None,
        connectionStrategy: { maxRetry: 0, initialDelay: 100, maxDelay: 200 },
        requestedSessionTimeout: 60000
    }, extra || {}));
}

const login = { type: UserTokenType.UserName, userName: "user1", password: "quimbelt" };
const statusName = (sc) => (sc && sc.name) || String(sc);
const ns = Number(option("ns", "2"));
const node = (name) => makeNodeId(name, ns);

async function withSession(identity, body, clientOptions) {
    const client = makeClient(clientOptions);
    await client.connect(url);
    try {
        const session = await client.createSession(identity);
        try {
            return await body(session, client);
        } finally {
            await session.close();
        }
    } finally {
        await client.disconnect();
    }
}

async function sessionError(identity) {
    try {
        await withSession(identity, async () => "Good");
        return "Good";
    } catch (err) {
        const m = /Bad[A-Za-z]+/.exec(err.message);
        return m ? m[0] : err.message;
    }
}

async function readValue(session, nodeId) {
    const dv = await session.read({ nodeId, attributeId: AttributeIds.Value });
    return { status: statusName(dv.statusCode), type: DataType[dv.value.dataType], value: dv.value.value };
}

async function writeValue(session, nodeId, dataType, value) {
    const sc = await session.write({ nodeId, attributeId: AttributeIds.Value, value: { value: { dataType, value } } });
    return statusName(sc);
}

const scenarios = {
    async basics() {
        await withSession(login, async (session) => {
            const namespaces = await session.read({ nodeId: "ns=0;i=2255", attributeId: AttributeIds.Value });
            print("namespaces", namespaces.value.value);

            const objects = await session.browse({
                nodeId: "ns=0;i=85", browseDirection: BrowseDirection.Forward, resultMask: 63,
                referenceTypeId: "ns=0;i=33", includeSubtypes: true
            });
            print("objects", objects.references.map((r) => r.browseName.toString()));

            // One reference per answer: Browse, then BrowseNext until the end.
            session.requestedMaxReferencesPerNode = 1;
            const first = await session.browse({
                nodeId: "ns=0;i=85", browseDirection: BrowseDirection.Forward, resultMask: 63,
                referenceTypeId: "ns=0;i=33", includeSubtypes: true
            });
            const names = first.references.map((r) => r.browseName.toString());
            let cp = first.continuationPoint;
            const counts = [first.references.length];
            while (cp && cp.length) {
                const next = await session.browseNext(cp, false);
                counts.push(next.references.length);
                next.references.forEach((r) => names.push(r.browseName.toString()));
                cp = next.continuationPoint;
            }
            print("objectsOneByOne", { names, counts });
            const released = await session.browse({ nodeId: "ns=0;i=85", resultMask: 63 });
            const release = await session.browseNext(released.continuationPoint, true);
            const reuse = await session.browseNext(released.continuationPoint, false);
            print("releasedContinuation", [statusName(release.statusCode), statusName(reuse.statusCode)]);
            session.requestedMaxReferencesPerNode = 0;

            const variables = await session.browse({ nodeId: makeNodeId("server_variables", ns), resultMask: 63 });
            print("variables", variables.references.map((r) => r.browseName.name));

            const writes = {};
            writes.d = await writeValue(session, node("REAL"), DataType.Double, 2.5);
            writes.i = await writeValue(session, node("INTEGER"), DataType.Int32, -42);
            writes.s = await writeValue(session, node("STRING"), DataType.String, "from peer");
            writes.dFromInt = await writeValue(session, node("REAL2"), DataType.Int32, 5);
            writes.readOnly = await writeValue(session, node("READONLY"), DataType.Double, 1);
            writes.wrongType = await writeValue(session, node("INTEGER"), DataType.String, "x");
            writes.wrongTypeDouble = await writeValue(session, node("INTEGER"), DataType.Double, 1.5);
            writes.unknown = await writeValue(session, node("NOPE"), DataType.Double, 1);
            print("writes", writes);
            print("reads", {
                d: await readValue(session, node("REAL")),
                i: await readValue(session, node("INTEGER")),
                s: await readValue(session, node("STRING")),
                dFromInt: await readValue(session, node("REAL2")),
                readOnly: await readValue(session, node("READONLY")),
                unknown: await readValue(session, node("NOPE"))
            });

            const methodNs = ns + 1;
            const call = await session.call({
                objectId: makeNodeId("server_methods", ns),
                methodId: makeNodeId("method_echo", methodNs),
                inputArguments: [new Variant({ dataType: DataType.String, value: "ping" })]
            });
            print("call", { status: statusName(call.statusCode), out: call.outputArguments.map((v) => v.value) });
            const badCall = await session.call({
                objectId: makeNodeId("server_methods", ns),
                methodId: makeNodeId("method_echo", methodNs),
                inputArguments: [new Variant({ dataType: DataType.Double, value: 1 })]
            });
            print("badCall", { status: statusName(badCall.statusCode),
                inputs: (badCall.inputArgumentResults || []).map(statusName) });
            const args = await session.getArgumentDefinition(makeNodeId("method_echo", methodNs));
            print("arguments", { in: args.inputArguments.map((a) => [a.name, a.dataType.toString(), a.valueRank]),
                out: args.outputArguments.map((a) => [a.name, a.dataType.toString(), a.valueRank]) });
            const paths = await session.translateBrowsePath({
                startingNode: "ns=0;i=85",
                relativePath: { elements: [{ referenceTypeId: "ns=0;i=33", includeSubtypes: true, isInverse: false,
                    targetName: { namespaceIndex: ns, name: "server_variables" } }] }
            });
            print("translate", { status: statusName(paths.statusCode), targets: (paths.targets || []).map((t) => t.targetId.toString()) });
        });
    },

    async logins() {
        print("wrongPassword", await sessionError({ type: UserTokenType.UserName, userName: "user1", password: "wrong" }));
        print("unknownUser", await sessionError({ type: UserTokenType.UserName, userName: "nobody", password: "quimbelt" }));
        print("anonymous", await sessionError({ type: UserTokenType.Anonymous }));
        print("good", await sessionError(login));
    },

    async bigstring() {
        const size = Number(option("size", String(300 * 1024)));
        await withSession(login, async (session) => {
            let text = "";
            for (let i = 0; i < size; ++i) text += String.fromCharCode(97 + (i * 7) % 26);
            const call = await session.call({
                objectId: makeNodeId("server_methods", ns),
                methodId: makeNodeId("method_echo", ns + 1),
                inputArguments: [new Variant({ dataType: DataType.String, value: text })]
            });
            const out = call.outputArguments.length ? call.outputArguments[0].value : "";
            print("bigstring", { status: statusName(call.statusCode), length: out.length, same: out === "echo:" + text });
        });
    },

    async renew() {
        const lifetime = Number(option("lifetime", "2667"));
        const client = makeClient({ defaultSecureTokenLifetime: lifetime });
        let renewals = 0;
        client.on("security_token_renewed", () => { renewals += 1; });
        await client.connect(url);
        const session = await client.createSession(login);
        const start = Date.now();
        let reads = 0, failures = 0;
        while (Date.now() - start < 10000) {
            const dv = await session.read({ nodeId: node("REAL"), attributeId: AttributeIds.Value });
            if (dv.statusCode.value === 0) reads += 1; else failures += 1;
            await new Promise((r) => setTimeout(r, 100));
        }
        await session.close();
        await client.disconnect();
        print("renew", { renewals, reads, failures });
    },

    async unsupported() {
        await withSession(login, async (session) => {
            try {
                await session.createSubscription2({ requestedPublishingInterval: 100 });
                print("subscription", "Good");
            } catch (err) {
                const m = /Bad[A-Za-z]+/.exec(err.message);
                print("subscription", m ? m[0] : err.message);
            }
        });
    },

    async bench() {
        const count = Number(option("count", "2000"));
        await withSession(login, async (session) => {
            const readNode = option("read", "ns=" + ns + ";s=REAL");
            const object = option("object", "ns=" + ns + ";s=server_methods");
            const method = option("method", "ns=" + (ns + 1) + ";s=method_echo");
            const read = await measure(count, () => session.read({ nodeId: readNode, attributeId: AttributeIds.Value }));
            const call = await measure(count, () => session.call({ objectId: object, methodId: method,
                inputArguments: [new Variant({ dataType: DataType.String, value: "ping" })] }));
            print("bench", { read, call });
        });
    }
};

scenarios[scenario]().then(() => process.exit(0)).catch((err) => {
    process.stdout.write("ERROR " + (err.stack || err.message).split("\n").slice(0, 3).join(" | ") + "\n");
    process.exit(2);
});
