#!/usr/bin/env python3
"""Writes tests/data/demo_capture.bin: 30 seconds of a receiver's binary output
(MID 4 tracker, MID 41 geodetic, MID 2 navigation, MID 9, MID 52) with a few
NMEA sentences between epochs, for a vehicle driving a circle."""
import math
import struct
import sys


def frame(payload: bytes) -> bytes:
    s = sum(payload) & 0x7FFF
    return b"\xA0\xA2" + struct.pack(">H", len(payload)) + payload + struct.pack(">H", s) + b"\xB0\xB3"


def nmea(body: str) -> bytes:
    c = 0
    for ch in body:
        c ^= ord(ch)
    return ("$%s*%02X\r\n" % (body, c)).encode()


def main(path):
    out = bytearray()
    week, tow0 = 1513, 388800
    lat0, lon0, r = 37.3861, -122.0839, 200.0
    sats = [(2, 40, 60), (5, 120, 35), (9, 200, 20), (12, 300, 70), (15, 60, 15), (18, 160, 45),
            (21, 250, 30), (24, 330, 10), (26, 20, 50)]
    for t in range(30):
        tow = tow0 + t
        ang = t * 2 * math.pi / 60
        lat = lat0 + (r * math.sin(ang)) / 111320.0
        lon = lon0 + (r * math.cos(ang)) / (111320.0 * math.cos(math.radians(lat0)))
        # MID 4
        p = struct.pack(">BHIB", 4, week, tow * 100, 12)
        for i in range(12):
            if i < len(sats):
                sv, az, el = sats[i]
                cno = [max(0, 30 + el // 3 + ((t + k + i) % 5) - 2) for k in range(10)]
                p += struct.pack(">BBBH", sv, int((az + t) % 360 / 1.5), el * 2, 0xBF) + bytes(cno)
            else:
                p += bytes(15)
        out += frame(p)
        # MID 41
        speed = int(2 * math.pi * r / 60 * 100)
        course = int((math.degrees(ang) + 90) % 360 * 100)
        p = struct.pack(">BHHHIHBBBBHIiiiiBHHhhhIIIHiIiIIHHBBB", 41, 0, 4, week, tow * 1000, 2009, 1, 8,
                        12, t // 60, (t % 60) * 1000, 0x0252A4D2, int(lat * 1e7), int(lon * 1e7),
                        2500, 5500, 21, speed, course, 0, 0, 0, 500, 800, 0, 20, 100000, 200, 5000,
                        100, t * 21, 5, 300, len(sats), 5, 0)
        out += frame(p)
        # MID 9 and MID 52
        out += frame(struct.pack(">BHHHH", 9, 186 * 3, 186 * 12, 186 * 2, 40))
        out += frame(struct.pack(">B5BHhIB", 52, 12, t // 60, t % 60, 8, 1, 2009, 14, 0, 0x07))
        # MID 2, last in the epoch
        x, y, z = -2700000 + int(r * math.cos(ang)), -4300000 + int(r * math.sin(ang)), 3850000
        p = struct.pack(">BiiihhhBBBHIB", 2, x, y, z, -8, 12, 0, 0x04, 7, 0, week, tow * 100, len(sats))
        p += bytes(s[0] for s in sats) + bytes(12 - len(sats))
        out += frame(p)
        if t % 5 == 0:
            out += nmea("GPGGA,120000.00,3723.166,N,12205.034,W,1,09,1.4,25.0,M,-30.0,M,,")
        if t == 10:
            out += frame(bytes([255]) + b"demo: receiver debug text")
        if t == 20:
            out += b"\x13\x37"  # stray bytes on the line
    open(path, "wb").write(out)


main(sys.argv[1] if len(sys.argv) > 1 else "tests/data/demo_capture.bin")
