#!/usr/bin/env python3
"""Writes the seed inputs of the two fuzz targets (committed beside them).

Run again after the protocol changes:
    tests/platform/fuzz/make_corpus.py
"""
import json
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CLIENT = os.path.join(HERE, "corpus")
DEVSIM = os.path.join(HERE, "..", "..", "devsim", "fuzz", "corpus")

MAGIC = 0x5644434F
K = dict(Hello=1, Login=2, LoginReply=3, Ping=4, Pong=5, ParamQuery=0x10, ParamSet=0x11,
         ParamReply=0x12, SimpleCmd=0x20, RemoteTest=0x21, Ptz=0x22, AlarmSubscribe=0x23,
         Capture=0x24, Result=0x2F, PushData=0x30, PushNotice=0x31, PushRemoteReply=0x32,
         SearchProbe=0x40, SearchReply=0x41, NetChallenge=0x42, NetChange=0x44, Error=0x7F)
T = dict(Status=1, Text=2, VersionMin=3, VersionMax=4, Nonce=5, User=6, Proof=7, ClientNonce=8,
         LoginMode=9, Info=10, ParamTable=11, ParamId=20, Form=21, Condition=22, HeadSize=23,
         ElementSize=24, ElementCount=25, Input=26, Head=27, Elements=28, Words=30, Command=31,
         Data=32, Timeout=33, Code=34, On=35, Channel=36, Type=38, Record=40, Mac=41)


def u32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def frame(kind, fields, seq=0):
    payload = b"".join(struct.pack("<HI", T[t], len(v)) + v for t, v in fields)
    return struct.pack("<IBBHII", MAGIC, 1, 0, K[kind], seq, len(payload)) + payload


def sized(size, fill=0):
    return u32(size) + bytes([fill]) * (size - 4)


def mask(*channels):
    words = [0] * 8
    for ch in channels:
        words[ch // 32] |= 1 << (ch % 32)
    return u32(36) + b"".join(u32(w) for w in words)


def user_record(name, password):
    r = bytearray(272)
    r[8:8 + len(password)] = password
    r[24:24 + len(name)] = name
    r[34] = 1
    r[35] = 1
    return bytes(r)


def table():
    entries = [(505, 48, 0, 272, 4, 7, 0xFFFF), (508, 0, 0, 16, 1, 7, 4), (524, 160, 72, 0, 0, 7, 0xFFFF)]
    return b"".join(struct.pack("<IIIIBBH", *e) for e in entries)


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def client_seeds():
    info = bytearray(1232)
    info[166] = 16
    info[247] = 4
    seeds = {
        "hello": frame("Hello", [("VersionMin", u32(1)), ("VersionMax", u32(1)), ("Nonce", b"n" * 32)]),
        "login_ok": frame("LoginReply", [("Status", u32(0)), ("Info", bytes(info)), ("ParamTable", table())]),
        "login_refused": frame("LoginReply", [("Status", u32(103))]),
        "login_short_info": frame("LoginReply", [("Status", u32(0)), ("Info", b"x" * 100), ("ParamTable", b"")]),
        "param_head": frame("ParamReply", [("Status", u32(0)), ("Head", sized(272)), ("Elements", b"")], seq=1),
        "param_elements": frame("ParamReply", [("Status", u32(0)), ("Head", b""), ("Elements", bytes(16 * 8))], seq=2),
        "param_short_head": frame("ParamReply", [("Status", u32(0)), ("Head", sized(72))], seq=3),
        "result": frame("Result", [("Status", u32(0))], seq=4),
        "error": frame("Error", [("Status", u32(6)), ("Text", b"unsupported")], seq=5),
        "push_motion": frame("PushData", [("Type", u32(191)), ("Data", u32(3) + u32(1) + bytes(24))]),
        "push_status": frame("PushData", [("Type", u32(610)), ("Data", bytes(896))]),
        "push_notice": frame("PushNotice", [("Code", u32(306))]),
        "push_fake_login": frame("PushNotice", [("Code", u32(101))]),
        "remote_reply": frame("PushRemoteReply", [("Command", u32(301)), ("Data", u32(0) + b"OK\0")], seq=7),
        "search_reply": frame("SearchReply", [("Nonce", b"s" * 16), ("Record", b"127.0.0.1".ljust(448, b"\0"))]),
        "truncated": frame("Result", [("Status", u32(0))], seq=9)[:-2],
        "bad_field_length": frame("Result", [("Status", u32(0))])[:16] + struct.pack("<HI", 1, 1 << 30),
    }
    seeds["session"] = seeds["push_motion"] + seeds["param_head"] + seeds["remote_reply"] + seeds["push_notice"]
    for name, data in seeds.items():
        write(CLIENT, name, data)


def devsim_seeds():
    login = frame("Login", [("VersionMax", u32(1)), ("User", b"admin"), ("ClientNonce", b"c" * 32),
                            ("Proof", b"p" * 32), ("LoginMode", u32(0))])
    requests = {
        "query_colour": frame("ParamQuery", [("ParamId", u32(508)), ("Form", u32(0)), ("HeadSize", u32(0)),
                                             ("ElementSize", u32(16)), ("ElementCount", u32(0)),
                                             ("Condition", mask(1, 33))], seq=1),
        "query_users": frame("ParamQuery", [("ParamId", u32(505)), ("Form", u32(1)), ("HeadSize", u32(48)),
                                            ("ElementSize", u32(272))], seq=2),
        "query_system": frame("ParamQuery", [("ParamId", u32(524)), ("HeadSize", u32(72))], seq=3),
        "set_users": frame("ParamSet", [("ParamId", u32(505)), ("ElementSize", u32(272)),
                                        ("ElementCount", u32(1)),
                                        ("Elements", user_record(b"admin", b"fuzz1"))], seq=4),
        "set_colour": frame("ParamSet", [("ParamId", u32(508)), ("ElementSize", u32(16)),
                                         ("ElementCount", u32(1)),
                                         ("Elements", u32(16) + u32((40 - 65536)) + bytes(8))], seq=5),
        "set_system": frame("ParamSet", [("ParamId", u32(524)), ("Head", sized(160, 1))], seq=6),
        "set_defaults": frame("ParamSet", [("ParamId", u32(521)), ("Head", u32(12) + bytes([1] * 8))], seq=7),
        "report_611": frame("SimpleCmd", [("Words", u32(890) + u32(611) + u32(0) + u32(0))], seq=8),
        "upgrade": frame("SimpleCmd", [("Words", u32(320) + bytes(12))], seq=9),
        "remote_test": frame("RemoteTest", [("Command", u32(301)), ("Data", b"mail"), ("Timeout", u32(100))], seq=10),
        "reboot": frame("RemoteTest", [("Command", u32(303)), ("Data", b"")], seq=11),
        "ptz_preset": frame("Ptz", [("Code", u32(91)), ("Words", u32(1) + u32(5))], seq=12),
        "ptz_move": frame("Ptz", [("Code", u32(1)), ("Words", u32(0) + u32(0) + u32(50))], seq=13),
        "subscribe": frame("AlarmSubscribe", [("On", u32(1))], seq=14),
        "capture": frame("Capture", [("Channel", u32(2)), ("Words", bytes(8))], seq=15),
        "unknown_kind": frame("SearchProbe", [], seq=16),
    }
    write(DEVSIM, "fresh_login", b"\x00" + frame("Ping", []) + login)
    for name, data in requests.items():
        write(DEVSIM, "session_" + name, b"\x01" + data)
    write(DEVSIM, "session_all", b"\x01" + b"".join(requests.values()))
    write(DEVSIM, "datagram_probe", b"\x02" + frame("SearchProbe", [("Nonce", b"s" * 16)]))
    write(DEVSIM, "datagram_challenge", b"\x02" + frame("NetChallenge", [("Mac", b"02:00:00:00:00:01")]))
    change = bytearray(116)
    change[16:21] = b"admin"
    change[40:44] = bytes([127, 0, 0, 1])
    change[44:48] = bytes([127, 0, 0, 1])
    change[80:97] = b"02:00:00:00:00:01"
    write(DEVSIM, "datagram_change", b"\x02" + frame("NetChange", [("Record", bytes(change)),
                                                                 ("Nonce", b"n" * 32), ("Proof", b"p" * 32)]))
    fleet = {"bind": "127.0.0.1", "devices": [
        {"name": "a", "profile": "hybrid", "count": 2, "infoBytes": {"200": 7},
         "users": [{"name": "admin", "password": "x"}]}]}
    write(DEVSIM, "fleet", b"\x03" + json.dumps(fleet).encode())


if __name__ == "__main__":
    client_seeds()
    devsim_seeds()
