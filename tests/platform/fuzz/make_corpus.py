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
         SearchProbe=0x40, SearchReply=0x41, NetChallenge=0x42, NetChange=0x44,
         StreamTicket=0x50, StreamOpen=0x51, StreamReply=0x52, RecordQuery=0x53, RecordReply=0x54,
         MediaData=0x55, StreamNotice=0x56, StreamControl=0x57, LogQuery=0x5E, LogReply=0x5F,
         Error=0x7F)
T = dict(Status=1, Text=2, VersionMin=3, VersionMax=4, Nonce=5, User=6, Proof=7, ClientNonce=8,
         LoginMode=9, Info=10, ParamTable=11, ParamId=20, Form=21, Condition=22, HeadSize=23,
         ElementSize=24, ElementCount=25, Input=26, Head=27, Elements=28, Words=30, Command=31,
         Data=32, Timeout=33, Code=34, On=35, Channel=36, Type=38, Record=40, Mac=41,
         Ticket=50, StreamKind=51, StreamType=52, Time=53, Epoch=54, Piece=55, Total=56, Value=57,
         Span=58, Name=59, RecordType=60, SearchKind=61, Day=62)


def u32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def frame(kind, fields, seq=0):
    payload = b"".join(struct.pack("<HI", T[t], len(v)) + v for t, v in fields)
    return struct.pack("<IBBHII", MAGIC, 1, 0, K[kind], seq, len(payload)) + payload


def i64(v):
    return struct.pack("<q", v)


def net_frame(kind, payload=b"", seq=0, time_us=1710000000000000, key=False, width=0, height=0):
    """A frame of the player library's network form (docs/formats.md)."""
    return struct.pack("<IHBBIIqHHI", 0x464E4452, 32, kind, 1 if key else 0, len(payload), seq,
                       time_us, width, height, 0) + payload


def date_time(y, mo, d, h=0, mi=0, s=0):
    return struct.pack("<HBBBBBB", y, mo, d, h, mi, s, 0)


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
    idr = b"\0\0\0\1\x67" + bytes(8) + b"\0\0\0\1\x68" + bytes(4) + b"\0\0\0\1\x65" + bytes(20)
    item = u32(28) + date_time(2024, 3, 1, 10) + date_time(2024, 3, 1, 11) + u32(1) + u32(123456)
    day = u32(0) + struct.pack("<HBB", 2024, 3, 5) + u32(0)
    progress = u32(0) + u32(4) + bytes([1, 100, 0, 0])
    log = u32(1) + u32(128) + bytes(128)
    media = {
        "media_key": frame("MediaData", [("Data", net_frame(1, idr, key=True, width=704, height=576)),
                                         ("Epoch", u32(0)), ("Piece", u32(0))]),
        "media_audio": frame("MediaData", [("Data", net_frame(2, b"\xff" * 320, seq=1)), ("Epoch", u32(0))]),
        "media_end": frame("MediaData", [("Data", net_frame(4, seq=2)), ("Epoch", u32(0))]),
        "media_bad_size": frame("MediaData", [("Data", net_frame(1, idr)[:-3]), ("Epoch", u32(0))]),
        "media_old_epoch": frame("MediaData", [("Data", net_frame(1, idr, key=True)), ("Epoch", u32(9))]),
        "notice_ended": frame("StreamNotice", [("Code", u32(306))]),
        "notice_piece": frame("StreamNotice", [("Code", u32(402)), ("Piece", u32(0))]),
        "notice_done": frame("StreamNotice", [("Code", u32(290))]),
        "notice_progress": frame("StreamNotice", [("Code", u32(394)), ("Value", u32(40))]),
        "notice_camera": frame("StreamNotice", [("Code", u32(402)), ("Data", progress)]),
        "notice_talk_end": frame("StreamNotice", [("Code", u32(350))]),
        "stream_reply": frame("StreamReply", [("Status", u32(0)), ("Total", i64(1 << 20))], seq=1),
        "record_items": frame("RecordReply", [("Status", u32(0)), ("Record", item), ("Record", item)], seq=3),
        "record_days": frame("RecordReply", [("Status", u32(0)), ("Day", day)], seq=3),
        "record_bad_item": frame("RecordReply", [("Status", u32(0)), ("Record", item[:20])], seq=3),
        "log_reply": frame("LogReply", [("Status", u32(0)), ("Data", log)], seq=4),
        "log_overlong_count": frame("LogReply", [("Status", u32(0)), ("Data", u32(9999) + u32(128))], seq=4),
    }
    seeds.update(media)
    seeds["playback"] = media["media_key"] + media["media_audio"] + media["media_old_epoch"] + media["media_end"]
    seeds["download"] = media["media_key"] + media["notice_piece"] + media["media_key"] + media["notice_done"]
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
    requests.update({
        "ticket": frame("StreamTicket", [("StreamKind", u32(1))], seq=17),
        "search_day": frame("RecordQuery", [("SearchKind", u32(101)),
                                            ("Condition", u32(1) + date_time(2024, 3, 1) +
                                             date_time(2024, 3, 1, 23, 59, 59) + u32(0xFFFFFFFF) + bytes(40)),
                                            ("StreamType", u32(0))], seq=18),
        "search_month": frame("RecordQuery", [("SearchKind", u32(102)),
                                              ("Condition", u32(3) + date_time(2024, 3, 1) +
                                               date_time(2024, 3, 31, 23, 59, 59) + u32(0xFFFFFFFF) +
                                               u32(1) + bytes(36)),
                                              ("StreamType", u32(0))], seq=19),
        "log": frame("LogQuery", [("Condition", bytes(8) + b"\0\0\0\0\1\1\xff\x0f" + u32(255) + u32(255))], seq=20),
    })
    # Stream connections (first byte 0xf8 + kind): the fields of StreamOpen,
    # then what the client sends on the stream.
    span = i64(1709280000000000) + i64(1709280060000000)
    control = lambda command, *extra: frame("StreamControl", [("Command", u32(command))] + list(extra))
    talk_frame = frame("MediaData", [("Data", net_frame(2, b"\xff" * 320))])
    streams = {
        "preview": (1, frame("StreamOpen", [("Channel", u32(1)), ("StreamType", u32(0))])),
        "zero": (1, frame("StreamOpen", [("Channel", u32(0)), ("StreamType", u32(4))])),
        "playback": (2, frame("StreamOpen", [("Channel", u32(1)), ("RecordType", u32(0xFFFFFFFF)),
                                             ("Span", span), ("StreamType", u32(0))])
                     + control(1) + control(3, ("Time", i64(1709280030000000)), ("Epoch", u32(1)))
                     + control(4, ("Value", u32(1))) + control(2)),
        "download": (3, frame("StreamOpen", [("Channel", u32(1)), ("Value", u32(0)), ("Span", span),
                                             ("Span", span)])),
        "upgrade": (4, frame("StreamOpen", [("Type", u32(1)), ("Total", i64(8)), ("Name", b"fw.sw")])
                    + frame("MediaData", [("Data", b"OCFWxxxx")]) + control(5)),
        "talk": (5, frame("StreamOpen", []) + talk_frame + talk_frame),
    }
    for name, (kind, data) in streams.items():
        write(DEVSIM, "stream_" + name, bytes([0xF8 + kind]) + data)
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
