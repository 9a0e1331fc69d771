#!/usr/bin/env python3
"""Fuzz inputs made from small recipes, so that no one has to read a blob to know what it holds.
    fuzz/make-inputs.py seeds OUT_DIR   the seeds of the targets whose inputs are laid out in
                                        their sources' first lines (activity_finder, clock_text,
                                        camera_runs), as OUT_DIR/<target>/<name>
    fuzz/make-inputs.py found           the hand-made inputs kept in fuzz/found/<target>/hand-*,
                                        which reach the recording reader's tricky places; the test
                                        command replays them with every input a fuzzer once failed on"""

import struct
import sys
from pathlib import Path

DAY_MS = 86_400_000
DATE_MS = 1_765_360_805_000  # 2025-12-10T10:00:05Z


def frames(pace_ms, count, key_every, size_at):
    """A camera's picture stream: a byte of flags, the ms since the last frame, a byte of size."""
    out = bytearray()
    for n in range(count):
        key = n % key_every == 0
        size, shift = size_at(n, key)
        out += struct.pack("<BHB", 1 | (2 if key else 0) | shift << 3, pace_ms, size)
    return bytes(out)


def activity_seeds():
    still = lambda n, key: (200, 6) if key else (40, 3)
    moving = lambda n, key: (200, 6) if key else ((200 if 100 <= n < 150 else 40), 3)
    night = lambda n, key: (200, 6) if key else ((40 if n < 200 else 90), 3)
    return {
        "still": bytes([0]) + frames(40, 300, 25, still),
        "movement": bytes([0]) + frames(40, 300, 25, moving),
        "finish_then_grow": bytes([120]) + frames(40, 300, 25, moving),
        "region_any_rise": bytes([0x80]) + frames(40, 300, 25, moving),
        "night_mode": bytes([0]) + frames(40, 200, 25, still) + frames(125, 200, 10, night),
        "gap": bytes([0]) + frames(40, 50, 25, still) + struct.pack("<BHB", 3, 9000, 200) + frames(40, 50, 25, still),
    }


def clock_seed(flags, duration_ms, start_ms, jumps, position_ms, text):
    out = struct.pack("<BIQB", flags, duration_ms, start_ms, len(jumps))
    for at, back in jumps:
        out += struct.pack("<II", at, back)
    return out + struct.pack("<I", position_ms) + text.encode()


def clock_seeds():
    local, utc, date, day = 0, 1, 2, 4
    start = DATE_MS - 631_152_000_000  # the seed's start lies this far into the plausible dates
    return {
        "time_of_day": clock_seed(local | date, 3_600_000, start, [], 5000, "10:30:00"),
        "date_and_time": clock_seed(utc | date, 3_600_000, start, [], 0, "2025-12-10 10:20:05"),
        "iso_zone": clock_seed(local | date, 3_600_000, start, [], 0, "2025-12-10T09:20:05.250+01:00"),
        "offset": clock_seed(utc | day, 7_200_000, 36_000_000, [], 60_000, "+1:02:03"),
        "set_back": clock_seed(utc | date, 7_200_000, start, [(1_800_000, 900_000)], 0, "10:20:00"),
        "over_midnight": clock_seed(local | day, 7_200_000, DAY_MS - 1_800_000, [], 0, "00:10:00"),
        "summer_change": clock_seed(local | date, 3_600_000, start, [], 0, "2025-10-26 02:30"),
        "no_clock": clock_seed(0, 600_000, 0, [], 0, "90"),
    }


def file_entry(kind, start_s, duration_s, size, path):
    return struct.pack("<BIH", kind | size << 2, start_s, duration_s) + path.encode() + b"\n"


def camera_seeds():
    hour = 3600
    two_cameras = b"".join(
        file_entry(1, n * hour, hour, 1, f"/rec/ch0{cam}_2025121{n}100000.rec") for n in range(3) for cam in (1, 2))
    return {
        "two_cameras": bytes([0]) + two_cameras,
        "one_folder": bytes([1]) + b"".join(file_entry(1, n * hour, hour, 2, f"/cam/clip{n}.mp4") for n in range(3)),
        "times_of_day": bytes([0]) + b"".join(
            file_entry(2, n * hour, hour, 1, f"front door 2025-12-1{n} 10.00.00.rec") for n in range(3)),
        "no_clock": bytes([0]) + file_entry(0, 0, 60, 0, "../x/ch01_20251210.rec") + file_entry(0, 0, 60, 0, "y.rec"),
    }


MAGIC = 0x20151105
AUDIO_PRESENT = 1 << 25
AUDIO, KEY, DELTA = 0, 1, 2


def file_header(width=64, height=48, video=0, audio=None, rate=8000):
    head = bytearray(64)
    flags = AUDIO_PRESENT if audio is not None else 0
    struct.pack_into("<II", head, 0, MAGIC, flags)
    struct.pack_into("<IIIII", head, 0x10, video, width, height, audio or 0, rate)
    return bytes(head)


def frame(kind, time_ms, payload=b"", size=None):
    """A frame header and its payload; size, when given, is what the header claims."""
    claimed = len(payload) if size is None else size
    return struct.pack("<IIQ", kind << 24, claimed, time_ms) + bytes(4) + payload


def group(start_ms, count=5, pace_ms=40):
    """A key frame and its predicted frames, with a sound frame beside each picture."""
    out = b""
    for n in range(count):
        out += frame(KEY if n == 0 else DELTA, start_ms + n * pace_ms, bytes([0, 0, 0, 1, 0x65 if n == 0 else 0x41]) * 4)
        out += frame(AUDIO, start_ms + n * pace_ms, bytes(160))
    return out


def recording_inputs():
    start = DATE_MS
    good = file_header(audio=0) + group(start) + group(start + 200)
    return {
        "hand-huge_payload": file_header() + group(start) + frame(KEY, start + 200, size=0xFFFFFFFF) + group(start + 240),
        "hand-over_largest_frame": file_header() + frame(KEY, start, size=(64 << 20) + 1) + group(start + 40),
        "hand-cut_in_payload": good + frame(KEY, start + 400, bytes(100))[:60],
        "hand-cut_in_header": good + frame(DELTA, start + 400)[:13],
        "hand-header_only": file_header(width=0xFFFFFFFF, height=0xFFFFFFFF, audio=2, rate=0xFFFFFFFF),
        "hand-damage_then_chain": file_header() + group(start) + bytes(333) + b"\xff" * 50 + group(start + 400),
        "hand-empty_and_unknown_frames": file_header() + frame(KEY, start, b"\x01")
        + frame(7, start + 10, bytes(8)) + frame(DELTA, start + 20) + group(start + 40),
        "hand-clock_set_back": file_header() + group(start + 3_600_000) + group(start) + group(start + 200),
        "hand-over_midnight": file_header() + group(DAY_MS * 20000 - 100) + group(DAY_MS * 20000 + 100),
        "hand-far_stamp": file_header() + group(start) + group(0xFFFFFFFFFFFFFF00),
    }


def clock_inputs():
    utc_date, start = 1 | 2, DATE_MS - 631_152_000_000
    return {
        "hand-huge_offset": clock_seed(0, 600_000, 0, [], 0, "+" + "9" * 30),
        "hand-huge_clock_offset": clock_seed(utc_date, 600_000, start, [], 0, "+99999999:59:59"),
        "hand-last_year": clock_seed(utc_date, 600_000, start, [], 0, "9999-12-31T23:59:59.999-23:59"),
        "hand-first_year": clock_seed(utc_date, 600_000, start, [], 0, "0000-01-01T00:00:00+23:59"),
        "hand-jumps_beyond_end": clock_seed(utc_date, 0xFFFFFFFF, 2**64 - 1, [(0xFFFFFFFF, 0xFFFFFFFF)] * 3, 0xFFFFFFFF,
                                            "10:00"),
    }


def camera_inputs():
    return {
        "hand-odd_paths": bytes([1]) + file_entry(1, 0, 60, 1, "") + file_entry(1, 0, 60, 1, ".")
        + file_entry(1, 30, 60, 1, "/") + file_entry(1, 60, 60, 1, "..") + file_entry(1, 90, 60, 1, "a/../../b.rec"),
        "hand-digits_only": bytes([0]) + file_entry(1, 0, 65535, 3, "0000") + file_entry(1, 0xFFFFFFFF, 65535, 3, "00000.0"),
    }


def write_all(out, sets):
    for target, inputs in sets:
        (out / target).mkdir(parents=True, exist_ok=True)
        for name, data in inputs.items():
            (out / target / name).write_bytes(data)


def main():
    if sys.argv[1:2] == ["found"]:
        found = Path(__file__).resolve().parent / "found"
        write_all(found, [(target, recording_inputs()) for target in ("record_walk", "record_index", "record_reader")])
        write_all(found, [("clock_text", clock_inputs()), ("camera_runs", camera_inputs())])
        return
    write_all(Path(sys.argv[2]), [("activity_finder", activity_seeds()), ("clock_text", clock_seeds()),
                                  ("camera_runs", camera_seeds())])


if __name__ == "__main__":
    main()
