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

module.exports = { freePort, measure };
