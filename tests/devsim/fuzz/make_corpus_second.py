#!/usr/bin/env python3
"""Writes the seed corpora of the second family's fuzz targets: framed JSON
commands for the emulator, and frames, datagrams and notices for the
client. Run from the repository root; file names are content hashes."""
import hashlib
import json
import pathlib
import struct

MAGIC = 0x4a4e434f


def frame(kind, seq, payload):
    if isinstance(payload, (dict, list)):
        payload = json.dumps(payload, separators=(',', ':')).encode()
    return struct.pack('<IBBHII', MAGIC, 1, kind, 0, seq, len(payload)) + payload


def command(seq, key, param):
    return frame(4, seq, {'KEY': key, 'PARAM': param})


def write(folder, items):
    path = pathlib.Path(folder)
    path.mkdir(parents=True, exist_ok=True)
    for data in items:
        (path / hashlib.sha1(data).hexdigest()).write_bytes(data)


device = [
    command(1, 'GETCHANNELINFO', {}),
    command(2, 'GETVIDEOPARAM', {}),
    command(3, 'SETVIDEOPARAM', {'CHANNEL': 2, 'BRIGHT': [None, 40]}),
    command(4, 'CONTROLPTZ', {'CHANNEL': 1, 'PTZCMD': 9}),
    command(5, 'SEARCHMONTH', {'YEAR': 2024, 'MONTH': 3, 'CHANNEL': 1, 'STREAMTYPE': 1}),
    command(6, 'SEARCHDAY', {'STARTTIME': '20240318000000', 'ENDTIME': '20240318235959',
                             'CHANNEL': 3, 'STREAMTYPE': 1}),
    command(7, 'GETDEVTIME', {}),
    command(8, 'REALPLAY', {'STREAM': 1, 'CHANNEL': 0, 'STREAMTYPE': 1}) +
    command(9, 'REALPLAYSTOP', {'STREAM': 1}),
    command(10, 'REMOTEPLAY', {'STREAM': 2, 'CHANNEL': 5, 'STARTTIME': '20240318100000'}) +
    frame(10, 0, {'STREAM': 2, 'HOLD': True}) +
    command(11, 'REMOTEPLAYSEEK', {'STREAM': 2, 'STARTTIME': '20240318110000'}),
    command(12, 'TALKSTART', {'STREAM': 3}) + frame(7, 0, struct.pack('<II', 3, 0) + b'\0' * 40),
    command(13, 'DOWNLOADVIDEO', {'STREAM': 4, 'DEVFILENAME': 'ch000_20240318_100000.rec'}),
    command(14, 'NOSUCH', {'STREAM': 9}),
    frame(4, 15, b'not json'),
    frame(4, 16, b'[1,2,3]'),
    frame(10, 0, b'{"STREAM":"x"}'),
    b'OCNJ' + b'\x02' + b'\0' * 11,
    struct.pack('<IBBHII', MAGIC, 1, 4, 0, 1, 0xffffffff),
    command(17, 'SEARCHDAY', {'STARTTIME': 'x', 'ENDTIME': [], 'CHANNEL': -1}),
]
probe = (b'{"DEVICETYPE":0,"DUUID":"1","MAGIC":"RM_475A4AA5","MODULE":"DISCOVERY",'
         b'"OPERATION":{"NAME":"PROBE","TYPE":"REQUEST"},"PARAMETER":{"VERSION":"001"},'
         b'"SUUID":"1"}.')
write('tests/devsim/fuzz/corpus_second',
      [b'\0' + d for d in device] + [b'\1' + probe, b'\1' + b'{"MODULE":7}', b'\1\xff\xfe'])

client = [
    b'\0' + frame(5, 1, {'STATUS': 0, 'RESPONSE': {'COUNT': 4}}) +
    frame(6, 0, {'STREAM': 0, 'TYPE': 2, 'KEY': 'ALARMINFO',
                 'PARAM': {'ALARMTYPE': 0, 'CHANNEL': 11, 'CHANNELMASK': 10}}),
    b'\0' + frame(7, 0, struct.pack('<II', 1, 0) + b'RDNF' + b'\0' * 28),
    b'\0' + frame(7, 0, b'\1\2'),
    b'\0' + b'OCNJ\x01\x05\0\0\1\0\0\0\xff\xff\xff\x7f',
    b'\1' + json.dumps({'RESPONSE': {'ETHERNET': {'ADDRESS': '127.0.0.1', 'MAC': 'm'},
                                     'VIDEOCHANEL': 4, 'MEDIAPORT': 1}}).encode(),
    b'\1' + b'{"RESPONSE":{"ETHERNET":{"ADDRESS":"0123456789abcdefghij"}}}',
    b'\1' + b'\xff' * 30,
    b'\2' + json.dumps({'PARAM': {'ALARMTYPE': 2, 'CHANNEL': 4294967295,
                                  'CHANNELMASK': 4294967295, 'CURRENTTIME': 1700000000},
                        'RESPONSE': {'COUNT': 99, 'CALENDER': ['20240105', 5, None],
                                     'STARTTIME': ['20240105010000'], 'ENDTIME': [],
                                     'STATE': 1, 'TOTALSIZE': 200, 'GETSIZE': 201}}).encode(),
    b'\2' + b'{"PARAM":{"TIME":"20240101120000"},"RESPONSE":{"COUNT":-1}}',
    b'\2' + b'{"RESPONSE":' * 100,
    bytes([3 | (2 << 2)]) + b'{"KEY":"FRAMEINFO","PARAM":{"TIME":"20240101120000"}}',
    bytes([3 | (4 << 2)]) + b'{"KEY":"FRAMEINFO","PARAM":{"TOTALSEC":60,"CURSEC":5}}',
    bytes([3]) + b'{"KEY":"ALARMINFO","PARAM":{"ALARMTYPE":1,"CHANNEL":3,"CHANNELMASK":3}}',
    bytes([3 | (2 << 2) | (1 << 5)]) + b'\0' * 64,
    bytes([3 | (3 << 2) | (1 << 5) | (3 << 6)]) + b'\0' * 64,
    bytes([3]) + b'\x7b\x22KEY',
]
write('tests/device/fuzz/corpus', client)
