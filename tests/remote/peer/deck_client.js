// Test peer: a node-opcua client that runs a list of operations on a deck's OPC UA server and
// prints one "RESULT <json>" line per operation, in order. Usage:
//   node deck_client.js <endpoint url> <operations.json>
// The operations file holds {"login": {...}, "operations": [...]}; login is
// {"user": "...", "password": "..."} or {"anonymous": true}. Operations:
//   {"op": "read", "node": "ns=4;s=WFCMD"}                    -> {status, type, value}
//   {"op": "attribute", "node": ..., "attribute": "AccessLevel"} -> {status, value}
//   {"op": "browse", "node": ...}                             -> names "ns:name"
//   {"op": "write", "node": ..., "type": "Int32", "value": 5}  -> status
//   {"op": "call", "method": "method_getbus", "input": "..."}  -> {status, outputs, ms}
//   {"op": "session", "login": {...}}                          -> the status of a session of its own
//   {"op": "benchRead", "node": ..., "count": n}               -> median, p99 (us) and rps (calls per second)
//   {"op": "benchGetbus", "input": ..., "count": n}            -> the same for GETBUS calls
//   {"op": "benchCall", "method": ..., "input": ..., "count": n} -> the same for any method
//   {"op": "benchWrites", "names": [...], "writes": w, "count": n} -> the same for w Double writes
//                                                                 of namespace 4, names in turn
//   {"op": "benchDecks", "urls": [...], "mode": "async"|"sync", "count": n} -> the same for one
//       step of every deck: "async" writes command_integ_cint of all at once and awaits them,
//       "sync" calls method_integ_cint of one after the other (a session on each url)
// Any text value may instead be {"repeat": "ab", "length": n} or {"random": n, "seed": s}
// (printable characters). "quiet": true prints output lengths instead of the texts.
// It exits by itself after 100 s.
"use strict";
const fs = require("fs");
const { OPCUAClient, MessageSecurityMode, SecurityPolicy, AttributeIds, DataType, Variant, UserTokenType } =
    require("node-opcua");
const { measure } = require("./common.js");

setTimeout(() => process.exit(3), 100000).unref();

const [url, file] = process.argv.slice(2);
const plan = JSON.parse(fs.readFileSync(file, "utf8"));
const print = (value) => process.stdout.write("RESULT " + JSON.stringify(value) + "\n");
const statusName = (sc) => (sc && sc.name) || String(sc);
const badName = (err) => { const m = /Bad[A-Za-z]+/.exec(err.message); return m ? m[0] : err.message; };

function text(spec) {
    if (typeof spec === "string") return spec;
    if (spec.repeat !== undefined) {
        let out = "";
        while (out.length < spec.length) out += spec.repeat;
        return out.slice(0, spec.length);
    }
    let state = spec.seed || 1;
    const chars = [];
    for (let i = 0; i < spec.random; ++i) {
        state = (state * 1103515245 + 12345) & 0x7fffffff;
        chars.push(String.fromCharCode(32 + (state >> 8) % 95));
    }
    return chars.join("");
}

function identity(login) {
    if (!login || login.anonymous) return { type: UserTokenType.Anonymous };
    return { type: UserTokenType.UserName, userName: login.user, password: login.password };
}

function makeClient() {
    return OPCUAClient.create({
        applicationName: "deck-peer-client",
        endpointMustExist: false,
        securityMode: MessageSecurityMode.None,
        securityPolicy: SecurityPolicy.None,
        connectionStrategy: { maxRetry: 0, initialDelay: 100, maxDelay: 200 },
        requestedSessionTimeout: 60000,
        defaultTransactionTimeout: 60000
    });
}

const types = { Int32: DataType.Int32, Double: DataType.Double, String: DataType.String, UInt16: DataType.UInt16,
    Boolean: DataType.Boolean };

async function callMethod(session, method, input) {
    const started = process.hrtime.bigint();
    const r = await session.call({
        objectId: "ns=2;s=server_methods",
        methodId: "ns=5;s=" + method,
        inputArguments: [new Variant({ dataType: DataType.String, value: input })]
    });
    const ms = Number(process.hrtime.bigint() - started) / 1e6;
    const outputs = (r.outputArguments || []).map((v) => v.value);
    return { status: statusName(r.statusCode), outputs, ms };
}


async function run(session, op) {
    switch (op.op) {
    case "read": {
        const dv = await session.read({ nodeId: op.node, attributeId: AttributeIds.Value });
        return { status: statusName(dv.statusCode), type: DataType[dv.value.dataType], value: dv.value.value };
    }
    case "attribute": {
        const dv = await session.read({ nodeId: op.node, attributeId: AttributeIds[op.attribute] });
        return { status: statusName(dv.statusCode), value: dv.value.value };
    }
    case "browse": {
        const b = await session.browse(op.node);
        return b.references.map((r) => r.browseName.namespaceIndex + ":" + r.browseName.name);
    }
    case "write": {
        const value = op.type === "String" ? text(op.value) : op.value;
        const sc = await session.write({ nodeId: op.node, attributeId: AttributeIds.Value,
            value: { value: { dataType: types[op.type], value } } });
        return statusName(sc);
    }
    case "call": {
        const r = await callMethod(session, op.method, text(op.input));
        if (op.quiet) r.outputs = r.outputs.map((o) => (Array.isArray(o) ? o.map((p) => p.length) : o.length));
        return r;
    }
    case "session": {
        const client = makeClient();
        try {
            await client.connect(url);
            const s = await client.createSession(identity(op.login));
            await s.close();
            return "Good";
        } catch (err) {
            return badName(err);
        } finally {
            await client.disconnect();
        }
    }
    case "benchRead":
        return measure(op.count, () => session.read({ nodeId: op.node, attributeId: AttributeIds.Value }));
    case "benchGetbus": {
        const input = text(op.input);
        return measure(op.count, () => callMethod(session, "method_getbus", input));
    }
    case "benchCall": {
        const input = text(op.input);
        return measure(op.count, () => callMethod(session, op.method, input));
    }
    case "benchWrites": {
        const writes = [];
        for (let i = 0; i < op.writes; ++i) writes.push(op.names[i % op.names.length]);
        return measure(op.count, async () => {
            for (const name of writes)
                await session.write({ nodeId: "ns=4;s=" + name, attributeId: AttributeIds.Value,
                    value: { value: { dataType: DataType.Double, value: 0.5 } } });
        });
    }
    case "benchDecks": {
        const clients = [];
        const sessions = [];
        for (const u of op.urls) {
            const c = makeClient();
            await c.connect(u);
            clients.push(c);
            sessions.push(await c.createSession(identity(plan.login)));
        }
        const step = op.mode === "async"
            ? () => Promise.all(sessions.map((s) => s.write({ nodeId: "ns=6;s=command_integ_cint",
                attributeId: AttributeIds.Value, value: { value: { dataType: DataType.Int32, value: 1 } } })))
            : async () => { for (const s of sessions) await callMethod(s, "method_integ_cint", "INTEG_CINT"); };
        const figures = await measure(op.count, step);
        for (const s of sessions) await s.close();
        for (const c of clients) await c.disconnect();
        return figures;
    }
    default:
        throw new Error("unknown operation " + op.op);
    }
}

(async () => {
    const client = makeClient();
    await client.connect(url);
    const session = await client.createSession(identity(plan.login));
    for (const op of plan.operations) {
        try {
            print(await run(session, op));
        } catch (err) {
            print({ error: badName(err) });
        }
    }
    await session.close();
    await client.disconnect();
})().then(() => process.exit(0)).catch((err) => {
    process.stdout.write("ERROR " + (err.stack || err.message).split("\n").slice(0, 3).join(" | ") + "\n");
    process.exit(2);
});
