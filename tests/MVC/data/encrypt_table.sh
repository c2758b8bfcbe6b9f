#!/usr/bin/env bash
# Encrypts a plain partition symbol table for the tests with openssl, in the form a model hands
# it over: Base64 (one line) of a 16-byte IV followed by AES-128-CBC of the text. The text is
# padded with blanks to a whole number of blocks, at least two, so that no padding scheme and no
# stealing of the last block is involved.
#   encrypt_table.sh <key: 32 hex digits> <plain.xml> <out.b64>
set -euo pipefail
key="$1" in="$2" out="$3"
iv=000102030405060708090A0B0C0D0E0F
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
cp "$in" "$tmp/plain"
size=$(stat -c %s "$tmp/plain")
padded=$(( (size + 15) / 16 * 16 ))
(( padded < 32 )) && padded=32
if (( padded > size )); then head -c $(( padded - size )) /dev/zero | tr '\0' ' ' >> "$tmp/plain"; fi
printf "$(sed "s/../\\\\x&/g" <<< "$iv")" > "$tmp/cipher"
openssl enc -aes-128-cbc -nopad -K "$key" -iv "$iv" -in "$tmp/plain" >> "$tmp/cipher"
mkdir -p "$(dirname "$out")"
base64 -w0 "$tmp/cipher" > "$out.part"
mv "$out.part" "$out"
