# Test peer: an HTTP server on 127.0.0.1 with an ephemeral port (printed as "PORT <n>") whose
# replies are framed in ways that a client reading until the server closes gets wrong. It reads
# each request (its head and Content-Length body bytes) and answers with the mode given by
# --mode=:
#   keepalive  a whole reply with Content-Length, then the connection stays open
#   chunked    the same object in three chunks (one with an extension) and a trailer line, then
#              the connection stays open
#   trickle    a head without a length, then one byte of an endless body every --interval= ms
#   short      a head with Content-Length: 100 and a whole object of 36 bytes, then the
#              connection closes
#   excess     a whole reply with Content-Length, then more bytes that belong to no reply, open
# Each connection is logged as "ACCEPT" and its end as "CLOSED". The peer ends when its input
# closes, or after 60 s.
import os
import socket
import sys
import threading
import time

mode = "keepalive"
interval = 1.0
for arg in sys.argv[1:]:
    if arg.startswith("--mode="):
        mode = arg.split("=", 1)[1]
    elif arg.startswith("--interval="):
        interval = int(arg.split("=", 1)[1]) / 1000.0

BODY = b'{"status":"true","values":[1.5,2.5]}'


def log(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(65536)
        if not chunk:
            return
        data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    while len(body) < length:
        chunk = conn.recv(65536)
        if not chunk:
            return
        body += chunk


def hold_open(conn):
    # Keeps the connection until the client closes it.
    conn.settimeout(60)
    try:
        while conn.recv(65536):
            pass
    except OSError:
        pass


def serve(conn):
    log("ACCEPT")
    try:
        read_request(conn)
        if mode == "keepalive":
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: %d\r\n"
                         b"Connection: keep-alive\r\n\r\n" % len(BODY) + BODY)
            hold_open(conn)
        elif mode == "excess":
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(BODY) + BODY +
                         b"HTTP/1.1 200 OK\r\n\r\n{\"next\":\"reply\"}")
            hold_open(conn)
        elif mode == "chunked":
            parts = [BODY[:7], BODY[7:20], BODY[20:]]
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n")
            conn.sendall(b"%x\r\n%s\r\n" % (len(parts[0]), parts[0]))
            conn.sendall(b"%X;name=value\r\n%s\r\n" % (len(parts[1]), parts[1]))
            conn.sendall(b"%x\r\n%s\r\n0\r\nX-Trailer: 1\r\n\r\n" % (len(parts[2]), parts[2]))
            hold_open(conn)
        elif mode == "trickle":
            conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n{")
            while True:
                time.sleep(interval)
                conn.sendall(b" ")
        elif mode == "short":
            conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n" + BODY)
    except OSError:
        pass
    finally:
        conn.close()
        log("CLOSED")


def accept_loop(server):
    while True:
        conn, _ = server.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
server.bind(("127.0.0.1", 0))
server.listen(8)
log("PORT %d" % server.getsockname()[1])
threading.Thread(target=accept_loop, args=(server,), daemon=True).start()
timer = threading.Timer(60, lambda: os._exit(3))
timer.daemon = True
timer.start()
# Ends when the test closes the input.
sys.stdin.read()
os._exit(0)
