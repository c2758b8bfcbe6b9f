"""Independent reference for the runtime's AES cipher-text layout, built on single AES block
operations (ECB of one block) only.

Layout for a plain text P of m bytes, IV of 16 bytes, E = AES block encryption:
  m <= 16:            IV[:m] + E(pad(P) ^ IV)
  m > 16, m % 16 = 0: IV + CBC(P)
  m > 16, t = m % 16: IV + C1..Ck-2 + E(pad(Pk) ^ Ck-1) + Ck-1[:t]

Reads lines from standard input and prints one hex line per request:
  E <key hex> <iv hex> <plain hex>   -> cipher hex
  D <key hex> <cipher hex>           -> plain hex
An empty plain text is written as "-".
"""
import sys

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes


def block(key, data, decrypt=False):
    cipher = Cipher(algorithms.AES(key), modes.ECB())
    op = cipher.decryptor() if decrypt else cipher.encryptor()
    return op.update(data) + op.finalize()


def xor(a, b):
    return bytes(x ^ y for x, y in zip(a, b))


def pad(data):
    return data + b"\0" * (16 - len(data))


def encrypt(key, iv, plain):
    m = len(plain)
    if m <= 16:
        return iv[:m] + block(key, xor(pad(plain), iv))
    blocks = [plain[i:i + 16] for i in range(0, m, 16)]
    t = m % 16
    whole = blocks if t == 0 else blocks[:-2]
    out = bytearray(iv)
    prev = iv
    for b in whole:
        prev = block(key, xor(b, prev))
        out += prev
    if t:
        second_last = block(key, xor(blocks[-2], prev))
        last = block(key, xor(pad(blocks[-1]), second_last))
        out += last + second_last[:t]
    return bytes(out)


def decrypt(key, data):
    n = len(data)
    if n <= 32:
        t = n - 16
        return xor(block(key, data[t:], True)[:t], data[:t])
    iv, body = data[:16], data[16:]
    t = len(body) % 16
    whole = body if t == 0 else body[:-(16 + t)]
    out = bytearray()
    prev = iv
    for i in range(0, len(whole), 16):
        c = whole[i:i + 16]
        out += xor(block(key, c, True), prev)
        prev = c
    if t:
        swapped, head = body[-(16 + t):-t], body[-t:]
        d = block(key, swapped, True)
        second_last = head + d[t:]
        out += xor(block(key, second_last, True), prev)
        out += xor(d[:t], head)
    return bytes(out)


def unhex(text):
    return b"" if text == "-" else bytes.fromhex(text)


def main():
    for line in sys.stdin:
        fields = line.split()
        if not fields:
            continue
        if fields[0] == "E":
            result = encrypt(unhex(fields[1]), unhex(fields[2]), unhex(fields[3]))
        else:
            result = decrypt(unhex(fields[1]), unhex(fields[2]))
        print(result.hex() or "-")


main()
