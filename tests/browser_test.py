#!/usr/bin/python3
"""The sample's web page in a real browser: headless Chromium, the network
off, loads it; its screenshot is not blank, and the DOM it built holds the
four charts with every bar.

    tests/browser_test.py VELTOLA VELTOLACFG SAMPLE_DIR [SCREENSHOT]

SCREENSHOT, when given, keeps the screenshot there (the README's picture).
Chromium is found on the PATH, or named by VELTO_CHROMIUM.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

VELTOLA, VELTOLACFG, SAMPLE = (os.path.abspath(a) for a in sys.argv[1:4])
KEEP = sys.argv[4] if len(sys.argv) > 4 else None


def chromium_command(profile):
    browser = os.environ.get("VELTO_CHROMIUM") or shutil.which("chromium") or shutil.which("chromium-browser")
    if browser is None:
        sys.exit("browser test: no chromium on the PATH (Debian: chromium)")
    command = [browser, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--disable-extensions", "--hide-scrollbars", "--user-data-dir=" + profile,
               # No network at all: every host resolves to nowhere.
               "--host-resolver-rules=MAP * ~NOTFOUND", "--proxy-server=127.0.0.1:9"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")  # Chromium will not start as root otherwise
    return command


def png_pixels(path):
    """The rows of an 8-bit RGB or RGBA PNG, as bytes without filter bytes."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    offset, chunks, header = 8, b"", None
    while offset < len(data):
        length, kind = struct.unpack(">I4s", data[offset:offset + 8])
        body = data[offset + 8:offset + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks += body
        offset += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"a PNG this test does not decode: depth {depth}, colour {colour}")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(chunks)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - channels] if x >= channels else 0
            up = previous[x]
            corner = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                nearest = min((abs(p - left), 0, left), (abs(p - up), 1, up), (abs(p - corner), 2, corner))[2]
                line[x] = (line[x] + nearest) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def main():
    scratch = tempfile.mkdtemp(prefix="velto-browser-")
    failures = []
    try:
        work = os.path.join(scratch, "sample")
        shutil.copytree(SAMPLE, work)
        # The programs get the environment the test names, not the caller's.
        env = {"PATH": "/usr/bin:/bin"}
        subprocess.run([VELTOLACFG, "Language.Txt"], cwd=work, check=True, capture_output=True, env=env)
        subprocess.run([VELTOLA, "--html", "page.html", "1"], cwd=work, check=True, capture_output=True, env=env)
        page = "file://" + os.path.join(work, "page.html")
        shot = os.path.join(scratch, "page.png")
        profile = os.path.join(scratch, "profile")
        browser = chromium_command(profile)
        subprocess.run(browser + ["--window-size=1100,1900", "--screenshot=" + shot, page], check=True,
                       capture_output=True, timeout=120)
        dom = subprocess.run(browser + ["--dump-dom", page], check=True, capture_output=True, timeout=120).stdout
        dom = dom.decode("utf-8")

        width, height, channels, rows = png_pixels(shot)
        colours = set()
        for row in rows[::7]:
            for x in range(0, width * channels, channels * 5):
                colours.add(row[x:x + 3])
        if len(colours) < 8:
            failures.append(f"the screenshot is blank: {len(colours)} colours in {width}x{height}")
        if dom.count("<svg") != 4:
            failures.append(f"{dom.count('<svg')} charts in the DOM, not 4")
        bars = len(re.findall(r"<rect\b", dom))
        if bars != 22 + 6 + 2 + 2:
            failures.append(f"{bars} bars in the DOM, not 32")
        if "CONNECTS-SUMMARY" not in dom or "<script" in dom:
            failures.append("the DOM lacks the Connects report, or holds a script")
        if KEEP:
            shutil.copyfile(shot, KEEP)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for failure in failures:
        print("browser test:", failure)
    if failures:
        sys.exit(1)
    print("browser test: passed")


main()
