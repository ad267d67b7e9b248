#!/usr/bin/env python3
"""Writes the seed corpora under fuzz/corpus/<target>/ from the cases the unit tests use.

Each seed is laid out the way its fuzz target reads its input (see the target's source).
Run it again after changing a target's input layout; the files are small and committed.
"""
import json
import pathlib
import struct

ROOT = pathlib.Path(__file__).resolve().parent / "corpus"


def crc16(data: bytes) -> bytes:
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return bytes([crc & 0xFF, crc >> 8])


def write(target: str, seeds: dict) -> None:
    folder = ROOT / target
    folder.mkdir(parents=True, exist_ok=True)
    for old in folder.iterdir():
        old.unlink()
    for name, data in seeds.items():
        if isinstance(data, str):
            data = data.encode("utf-8")
        (folder / name).write_bytes(data)


def text_seeds(texts):
    return {f"case-{i:02d}": t for i, t in enumerate(texts)}


STATE = bytes.fromhex("01030A00010004000200 1A0000".replace(" ", "")) + b"\x00\x00"
MEASURE = bytes.fromhex("010406 00FA 0104 03E8".replace(" ", "")) + b"\x00\x00"
ECHOES = ["010600030018ABCD", "0106000000010000", "0106000000000000", "0106000100040000",
          "0106000200030000", "0106000400010000"]

write("fuzz_hex_data", text_seeds([
    "FD1108", "fd1108", "aBcD", "0123456789abcdefABCDEF", "00ff", "1", "ABC", "0G", "GG00",
    "0011GG", "85 C9", " 1", "-1", "0x10", "0\u00e9", "\uff10\uff11", "\U0001F600", "\u8bbe\u5907",
    "FD11080006F000A97301000103000000058509", ""]))

# One byte for the largest read, then (read size, bytes) until the input ends.
def reads(max_read, chunks):
    out = bytes([max_read - 1])
    for chunk in chunks:
        out += bytes([len(chunk) - 1]) + chunk
    return out

write("fuzz_reply_assembler", {
    "one-whole": reads(64, [STATE]),
    "two-in-one": reads(64, [STATE + MEASURE]),
    "split-in-three": reads(64, [STATE[:3], STATE[3:9], STATE[9:]]),
    "one-and-a-half": reads(64, [STATE + MEASURE[:4], MEASURE[4:]]),
    "exception-then-echo": reads(64, [bytes.fromhex("018302C0F1") + bytes.fromhex(ECHOES[0])]),
    "unknown-function": reads(64, [bytes.fromhex("0199000102") + STATE]),
})

# Four bytes of the record's state, mode, speed and temperature, then the reply.
write("fuzz_reply_decoder", {
    "state-answer": b"\x00\x04\x02\x1a" + STATE,
    "state-off": b"\x01\x04\x02\x1a" + bytes.fromhex("01030A0000000400020 01A0000".replace(" ", "")),
    "state-fragment": b"\x01\x04\x02\x1a" + bytes.fromhex("01030A"),
    "measurement": b"\x01\x04\x02\x1a" + MEASURE,
    "exception": b"\x01\x04\x02\x1a" + bytes.fromhex("018302C0F1"),
    "one-byte": b"\x01\x04\x02\x1a" + b"\x01",
    **{f"echo-{i}": bytes([i % 2, 4, 2, 26]) + bytes.fromhex(e) for i, e in enumerate(ECHOES)},
})

write("fuzz_legal", text_seeds([
    "0", "80", "0080", "65535", "", "65536", "99999999999", "80a", "-1", "80 ", "\uff18\uff10",
    "\u0668\u0660", "10.0.0.1", "255.255.255.255", "127.0.0.1", "010.000.0.001", "1..2.3", "...",
    "300.1.1.1", "1.2.3", "1.2.3.4.5", "1.2.3.4 ", "a.b.c.d", "99999999999.1.1.1", "-1.1.1.1",
    "01", "fF", "001", "0G", "0006F000A9730100", "0006F000A973010", "00 6", "01&x="]))


# The query target's tree: a kind byte, then its content (see valueFrom in the target).
def q_text(s, utf16=False):
    raw = s.encode("utf-16-le") if utf16 else s.encode("utf-8")
    return bytes([0, len(raw)]) + raw + bytes([1 if utf16 else 0])

def q_map(entries):
    out = bytes([7, len(entries)])
    for key, value in entries:
        out += bytes([len(key.encode())]) + key.encode() + b"\x00" + value
    return out

def q_list(values):
    return bytes([8, len(values)]) + b"".join(values)

def q_set(values):
    return bytes([9, len(values)]) + b"".join(values)

Q_INT = bytes([2]) + struct.pack("<i", 42)
Q_DOUBLE = bytes([3]) + struct.pack("<d", 0.1)
write("fuzz_query_string", {
    "checksum-query": q_map([("order", q_text("01030000000A"))]),
    "nested": q_map([("a", q_map([("b", Q_INT), ("c", q_list([Q_DOUBLE, bytes([4, 1])]))]))]),
    "set": q_map([("s", q_set([q_text("b"), q_text("a"), bytes([5])]))]),
    "escapes": q_map([("k y", q_text("\u8bbe\u5907 & = ? / ~ \U0001F600 e\u0301"))]),
    "utf16": q_map([("k", q_text("\U0001F600x", utf16=True))]),
    "bytes": q_map([("b", bytes([6, 3]) + b"a\xffb")]),
})


# The response target: flags, status (u16 or u32), URL, Content-Type, Content-Length, body.
def response(status, url, ctype=None, length=None, body=b"", no_body=False):
    flags = 0
    out = b""
    out += struct.pack("<H", status - 100)
    if url is None:
        flags |= 2
    else:
        out += bytes([len(url)]) + url.encode()
    if ctype is not None:
        flags |= 4
        out += bytes([len(ctype)]) + ctype.encode()
    if length is not None:
        flags |= 16
        out += bytes([len(length)]) + length.encode()
    if no_body:
        flags |= 32
    return bytes([flags]) + out + body

write("fuzz_response_validation", {
    "ok-text": response(200, "http://127.0.0.1:8089/crc", "text/plain; charset=utf-8", "4", b"C5CD"),
    "not-found": response(404, "http://127.0.0.1:8089/x", "text/html", None, b"missing"),
    "json": response(200, "http://127.0.0.1/", "Application/JSON;charset=\"UTF-8\"", "2", b"{}"),
    "no-type": response(500, "http://127.0.0.1/", None, None, b"", no_body=True),
    "no-url": response(302, None, "image/png", "-1", b"\x89PNG"),
})

write("fuzz_int16_with_string", text_seeds([
    "0000", "0001", "001a", "00FA", "00fa", "03e8", "ffff", "ffffffff", "123456789", "x1y2",
    "\u0661\u0662", ""]))
write("fuzz_number_with_string", text_seeds([
    "true", " YES ", "false", "no", "nil", "null", "<null>", "0", "0x1F", "-0x1F", " 0X1f ",
    "0xFFFFFFFFF", "42", "-7", "3.25", "1e3", "abc", "", "0x", "12,345"]))
write("fuzz_color_with_rgb_string", text_seeds([
    "#FFF", "#FFFA", "#FF8000", "#FF800080", "0xff8000", "ff8000", " #abc ", "#12345", "#GG0000",
    "", "#"]))


def field(kind, value):
    return {"type": kind, "value": value}

DEVICE = {
    "deviceName": field("text", "\u5ba2\u5385"), "ip": field("text", "127.0.0.1"),
    "port": field("int64", 4196), "station": field("text", "01"),
    "EUI": field("text", "0006F000A9730100"), "modelIndex": field("uint64", 4),
    "state": field("int64", 1), "temp": field("int32", 26), "current": field("int32", 1000),
    "speed": field("int32", 2), "outTemp": field("int32", 250), "inTemp": field("int32", 260),
}
def archive(objects):
    return {"$archiver": "splitac.KeyedArchiver", "$version": 1,
            "root": {"$class": "NSArray", "objects": objects}}

ARCHIVE = archive([{"$class": "Device", "fields": DEVICE}])
WRONG = archive([{"$class": "Device", "fields": {**DEVICE, "port": field("text", "80")}}])
write("fuzz_keyed_unarchiver", {
    "one-device": json.dumps(ARCHIVE, ensure_ascii=False),
    "empty-list": json.dumps(archive([])),
    "wrong-type": json.dumps(WRONG),
    "wrong-class": json.dumps(archive([{"$class": "Other", "fields": {}}])),
    "missing-keys": json.dumps(archive([{"$class": "Device", "fields": {}}])),
    "not-archive": "[1, 2, 3]",
})
write("fuzz_user_defaults", {
    "stored-list": json.dumps({"devices": ARCHIVE}, ensure_ascii=False, indent=2),
    "first-run": "{}",
    "undecodable-list": json.dumps({"devices": WRONG}),
    "not-json": "{\"devices\": [",
    "deep": "[" * 70 + "]" * 70,
    "array": "[]",
})


# The frame reader: unit count, units (EUI length, EUI, station), largest read, piece count,
# pieces (op, content), then read sizes.
def units(items):
    out = bytes([len(items) - 1])
    for eui, station in items:
        out += bytes([len(eui) - 1]) + eui + bytes([station])
    return out

EUI = bytes.fromhex("0006F000A9730100")
GOOD = lambda unit, data: bytes([1 | (unit << 2)]) + data
BAD = lambda unit, data: bytes([2 | (unit << 2)]) + data
write("fuzz_frame_reader", {
    "one-poll": units([(EUI, 1)]) + bytes([31, 1]) + GOOD(0, bytes.fromhex("0300000005")) + b"\x07" * 4,
    "two-units": units([(EUI, 1), (EUI, 2)]) + bytes([7, 3]) + GOOD(0, bytes.fromhex("0600010004"))
        + GOOD(1, bytes.fromhex("04000D0003")) + BAD(0, bytes.fromhex("0300000005")) + b"\x03" * 16,
    "noise": units([(b"\x01\x02", 3)]) + bytes([15, 3]) + bytes([0, 5]) + b"junk\xfd"
        + bytes([3]) + GOOD(0, bytes.fromhex("0300000005")) + b"\x05" * 8,
})

# The checksum service's HTTP parsing. The head scanner: a limits choice (0xC0 and up: the
# service's own), then the step of the growing views, then the bytes.
CRC_GET = b"GET /kelvorant/CRC16?crc=010300000005 HTTP/1.1\r\nHost: 127.0.0.1:8089\r\n\r\n"
write("fuzz_head_scanner", {
    "checksum-get": bytes([0xFF, 5]) + CRC_GET,
    "bare-line-feeds": bytes([0xFF, 0]) + b"GET / HTTP/1.1\nHost: x\n\n",
    "blank-lines-first": bytes([0xFF, 2]) + b"\r\n\r\nGET / HTTP/1.1\r\n\r\n",
    "small-limits": bytes([20, 40, 2, 3]) + b"GET / HTTP/1.1\r\nA: 1\r\nB: 2\r\nC: 3\r\n\r\n",
    "long-request-line": bytes([10, 10, 4, 7]) + b"GET /" + b"a" * 40 + b" HTTP/1.1\r\n\r\n",
    "cut-short": bytes([0xFF, 3]) + b"GET / HTTP/1.1\r\nHost: x\r\n",
})
write("fuzz_request_head", {
    "checksum-get": CRC_GET,
    "keep-alive-1.0": b"GET / HTTP/1.0\r\nconnection: keep-alive\r\n\r\n",
    "close": b"GET / HTTP/1.1\r\nConnection: Close\r\n\r\n",
    "length": b"POST /x?crc=01&a=%41+b HTTP/1.1\r\nContent-Length:  12 \r\n\r\n",
    "two-lengths": b"POST / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\n",
    "length-and-coding": b"POST / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n",
    "range": b"GET /kelvorant/CRC16?crc=01 HTTP/1.1\r\nRange: bytes=1-2\r\nIf-Range: x\r\n\r\n",
    "folded": b"GET / HTTP/1.1\r\nX: a\r\n b\r\n\r\n",
    "http2": b"GET / HTTP/2.0\r\n\r\n",
    "garbage": b"\x01\x02 \xff HTTP/1.1\r\n\r\n",
})
# The byte range: body size, mode (even: the rest is the header as it is; odd: built from the
# input: unit case, count, then per range a shape and its numbers, then leading blanks).
write("fuzz_byte_range", {
    "inside": bytes([4, 0]) + b"bytes=1-2",
    "several": bytes([4, 0]) + b"bytes=4-,0-0",
    "suffix": bytes([4, 0]) + b"bytes=-1",
    "blanks-and-case": bytes([4, 0]) + b" Bytes=1-1 ",
    "signed": bytes([4, 0]) + b"bytes=+1-2",
    "built-one": bytes([10, 1, 1, 0, 0, 2, 0, 5, 0]),
    "built-two": bytes([10, 1, 0, 1, 1, 0, 3, 0x62, 2, 0, 4, 1]),
    "built-huge": bytes([10, 1, 1, 0, 0, 0xF9, 0xF1, 3, 0]),
})
# The whole request path: a limits choice (0xC0 and up: the service's own; else line, head,
# header count and body limits), the keep-alive count choice, whether the client reads (not when
# a multiple of 8), then pieces (length, bytes) as they arrive.
def pieces(data, size):
    out = b""
    for i in range(0, len(data), size):
        chunk = data[i:i + size]
        out += bytes([len(chunk)]) + chunk
    return out

SERVICE = bytes([0xFF, 1, 1])
write("fuzz_checksum_request", {
    "one-get": SERVICE + pieces(CRC_GET, 255),
    "byte-by-byte": SERVICE + pieces(CRC_GET, 1),
    "pipelined": SERVICE + pieces(CRC_GET + b"HEAD /kelvorant/CRC16?crc=0103 HTTP/1.1\r\n\r\n"
                                  + b"GET /kelvorant/CRC16?crc=01030000000A HTTP/1.0\r\n\r\n", 40),
    "range": SERVICE + pieces(b"GET /kelvorant/CRC16?crc=0103 HTTP/1.1\r\nRange: bytes=1-2\r\n\r\n"
                              + b"GET /kelvorant/CRC16?crc=0103 HTTP/1.1\r\nRange: bytes=9-\r\n\r\n", 255),
    "post-with-body": SERVICE + pieces(b"POST /kelvorant/CRC16?crc=01 HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello"
                                       + CRC_GET, 17),
    "bad-values": SERVICE + pieces(b"GET /kelvorant/CRC16?crc=0G HTTP/1.1\r\n\r\nGET /kelvorant/CRC16?crc=010 HTTP/1.1\r\n\r\n"
                                   + b"GET /kelvorant/%43RC16 HTTP/1.1\r\n\r\nGET /other HTTP/1.1\r\n\r\n", 255),
    "refused": SERVICE + pieces(b"GET /kelvorant/CRC16?crc=01 HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 255),
    "small-limits": bytes([24, 2, 3, 4, 0, 2, 1]) + pieces(b"GET /kelvorant/CRC16?crc=01 HTTP/1.1\r\nA: 1\r\n\r\n" * 3, 30),
    "unread-answers": bytes([0xFF, 1, 8]) + pieces(CRC_GET * 20, 255),
})
print("seeds written under", ROOT)
