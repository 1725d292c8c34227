#!/usr/bin/python3
"""What a recipient's browser does with a direct link: read the manifest named by the link, take
one file, open its content key with the fragment's share key and decrypt the V2 object.
Independent of the app: RFC 3394 from python3-cryptography, XSalsa20-Poly1305 from PyNaCl.
Usage: share_reader.py LINK FILE_ID  -> the plaintext on stdout."""
import base64, json, sys, urllib.request
from cryptography.hazmat.primitives.keywrap import aes_key_unwrap
from nacl.bindings import crypto_secretbox_open

def b64url(text):
    return base64.b64decode(text.replace('-', '+').replace('_', '/'))

link, wanted = sys.argv[1], sys.argv[2]
path, _, fragment = link.partition('#')
manifest_url = b64url(path.split('/s/', 1)[1]).decode('utf-8')
manifest = json.load(urllib.request.urlopen(manifest_url))
entry = next(f for f in manifest['files'] if f['id'] == wanted)
share_key = b64url(fragment)
content_key = aes_key_unwrap(share_key, base64.b64decode(entry['share_cek']))
body = urllib.request.urlopen(entry['fullUrl']).read()
assert body[:8] == b'RCLONE\x00\x01', 'not a V2 object'
base = bytearray(body[8:31])
chunks = body[75:len(body) - 33]
sealed = 65536 + 16
out = bytearray()
count = (len(chunks) + sealed - 1) // sealed
for i in range(count):
    chunk = chunks[i * sealed:(i + 1) * sealed]
    nonce = bytearray(base)
    carry = i
    for j in range(len(nonce)):
        if not carry:
            break
        total = nonce[j] + (carry & 0xff)
        nonce[j] = total & 0xff
        carry = (carry >> 8) + (total >> 8)
    flag = 1 if i == count - 1 and len(chunk) < sealed else 0
    out += crypto_secretbox_open(chunk, bytes(nonce) + bytes([flag]), content_key)
sys.stdout.buffer.write(bytes(out))
