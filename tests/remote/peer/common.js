// What the test peers share: a free port on 127.0.0.1, and the timing of a request repeated.
"use strict";
const net = require("net");

function freePort() {
    return new Promise((resolve, reject) => {
        const probe = net.createServer();
        probe.listen(0, "127.0.0.1", () => {
            const port = probe.address().port;
            probe.close(() => resolve(port));
        });
        probe.on("error", reject);
    });
}

// Awaits fn count times: the median and 99th percentile latency (us) and the requests per second.
async function measure(count, fn) {
    const times = [];
    const start = process.hrtime.bigint();
    for (let i = 0; i < count; ++i) {
        const t0 = process.hrtime.bigint();
        await fn();
        times.push(Number(process.hrtime.bigint() - t0) / 1000);
    }
    const total = Number(process.hrtime.bigint() - start) / 1e9;
    times.sort((a, b) => a - b);
    return { median: times[Math.floor(count / 2)], p99: times[Math.floor(count * 0.99)], rps: count / total };
}

// A node-opcua server on 127.0.0.1 reached as a deck's server is: no security, one login, whose
// user name goes as a plain token on the None endpoint. Initialised, not started. (node-opcua is
// loaded here only, so that the peers of node's own modules need no packages.)
async function plainLoginServer(port, user, password) {
    const { OPCUAServer, MessageSecurityMode, SecurityPolicy, UserTokenType, UserTokenPolicy, nodesets } =
        require("node-opcua");
    const server = new OPCUAServer({
        port,
        hostname: "127.0.0.1",
        alternateHostname: ["127.0.0.1"],
        nodeset_filename: [nodesets.standard],
        securityModes: [MessageSecurityMode.None],
        securityPolicies: [SecurityPolicy.None],
        allowAnonymous: false,
        userManager: { isValidUser: (u, p) => u === user && p === password }
    });
    await server.initialize();
    for (const endpoint of server.endpoints)
        for (const description of endpoint.endpointDescriptions())
            description.userIdentityTokens.push(new UserTokenPolicy({
                policyId: "username_plain", tokenType: UserTokenType.UserName, securityPolicyUri: SecurityPolicy.None
            }));
    return server;
}

// Starts the server, prints "PORT <n>" and then the lines given, and shuts down when standard
// input closes.
async function serveUntilInputCloses(server, port, lines = []) {
    await server.start();
    process.stdout.write("PORT " + port + "\n");
    for (const line of lines) process.stdout.write(line + "\n");
    process.stdin.on("end", async () => { await server.shutdown(0); process.exit(0); });
    process.stdin.resume();
}

// Runs the peer's main; a failure is printed as "ERROR <message>" and ends it with 2.
// The port that freePort found can be taken before the server listens on it (by another test's
// server, or as the local port of somebody's outgoing connection): main runs again on a new port.
function runPeer(main, attempts = 10) {
    main().catch((err) => {
        const taken = err.code === "EADDRINUSE" || String(err.message).includes("EADDRINUSE");
        if (taken && attempts > 1) {
            runPeer(main, attempts - 1);
            return;
        }
        process.stdout.write("ERROR " + err.message + "\n");
        process.exit(2);
    });
}

module.exports = { freePort, measure, plainLoginServer, serveUntilInputCloses, runPeer };
