// Test peer: a recording HTTP server on 127.0.0.1 with an ephemeral port (printed as "PORT <n>"),
// built on node's own net module so that the bytes on the wire are exactly what is logged. Each
// connection is logged as "ACCEPT", its request (the head, and as many body bytes as its
// Content-Length says, or whatever came before the client stopped sending) as "REQUEST <hex>",
// and the reply it is about to send as "SENT <hex>". Option --reply= chooses the reply:
//   sample   a status line, one header line, the empty line, {"status":"true"} and two line ends
//   pieces   50,000 bytes written in ten pieces of 5,000, 20 ms apart
//   large    150,000 bytes at once
//   nobrace  a reply without any '{'
//   silent   nothing: the connection stays open without a byte
// With --quiet nothing but the port is logged (for benchmarks, which do not read the log). The
// connection is closed after the reply. The peer ends when its input closes, or after 60 s.
"use strict";
const net = require("net");

const kindArg = process.argv.find((a) => a.startsWith("--reply="));
const kind = kindArg ? kindArg.split("=")[1] : "sample";
const quiet = process.argv.includes("--quiet");
const log = (line) => { if (!quiet) process.stdout.write(line + "\n"); };

setTimeout(() => process.exit(3), 60000).unref();

const head = "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n";

// A reply of exactly `size` bytes: the head and one object whose text holds no brace inside.
function sizedReply(size) {
    const open = head + "{\"data\":\"";
    const close = "\"}";
    let filler = "";
    const letters = "abcdefghijklmnopqrstuvwxyz0123456789";
    while (filler.length < size - open.length - close.length)
        filler += letters[filler.length % letters.length];
    return Buffer.from(open + filler + close, "latin1");
}

function reply() {
    switch (kind) {
    case "sample": return Buffer.from(head + "{\"status\":\"true\"}\r\n\r\n", "latin1");
    case "pieces": return sizedReply(50000);
    case "large": return sizedReply(150000);
    case "nobrace": return Buffer.from("HTTP/1.0 204 No Content\r\nServer: recorder\r\n\r\n", "latin1");
    default: return null;
    }
}

// The request is complete once the head and Content-Length body bytes are in.
function complete(bytes) {
    const end = bytes.indexOf("\r\n\r\n");
    if (end < 0) return false;
    const match = /\r\ncontent-length:\s*(\d+)/i.exec(bytes.subarray(0, end).toString("latin1"));
    const length = match ? Number(match[1]) : 0;
    return bytes.length >= end + 4 + length;
}

function answer(socket) {
    const bytes = reply();
    if (!bytes) return;
    log("SENT " + bytes.toString("hex"));
    if (kind !== "pieces") {
        socket.end(bytes);
        return;
    }
    const piece = bytes.length / 10;
    let sent = 0;
    const next = () => {
        if (socket.destroyed) return;
        socket.write(bytes.subarray(sent, sent + piece));
        sent += piece;
        if (sent >= bytes.length) socket.end();
        else setTimeout(next, 20);
    };
    next();
}

const server = net.createServer((socket) => {
    log("ACCEPT");
    socket.setNoDelay(true);
    socket.on("error", () => {});  // a client that stops reading early resets the connection
    let received = Buffer.alloc(0);
    let answered = false;
    const done = () => {
        if (answered) return;
        answered = true;
        log("REQUEST " + received.toString("hex"));
        answer(socket);
    };
    socket.on("data", (chunk) => {
        received = Buffer.concat([received, chunk]);
        if (complete(received)) done();
    });
    socket.on("end", done);
});
server.listen(0, "127.0.0.1", () => {
    process.stdout.write("PORT " + server.address().port + "\n");
});
process.stdin.on("end", () => process.exit(0));
process.stdin.resume();
