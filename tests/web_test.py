#!/usr/bin/env python3
"""The web page and the JSON against the reports, on logs of every kind.

Runs VeltoLA with --html and --json on the sample's three lines, on a
hostile log and on a random one, each in a fresh copy of the sample
installation, and checks:
- every counter and name of the JSON against an independent reading of the
  five report files;
- the page, parsed by an HTML5 parser: its five <pre> texts are the reports
  as the console showed them, in Unicode; one bar per Connects row with its
  number; no script, and nothing that would load anything.

    tests/web_test.py VELTOLA VELTOLACFG SAMPLE_DIR
"""
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

try:
    import html5lib
except ImportError:
    # Skipped where the module is missing, unless the caller requires it.
    print("web_test.py: skipped: no Python module html5lib (Debian: python3-html5lib)")
    sys.exit(1 if os.environ.get("VELTO_REQUIRE_PYTHON_MODULES") else 77)

VELTOLA, VELTOLACFG, SAMPLE = (os.path.abspath(a) for a in sys.argv[1:4])
FAILURES = []

# The IBM PC screen's glyphs of the control bytes 0x00 to 0x1F, and of DEL.
CONTROL_GLYPHS = "␀☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def shown(cp437_bytes):
    """Code page 437 as the page shows it: control bytes but LF as glyphs."""
    text = cp437_bytes.decode("cp437")
    return "".join(CONTROL_GLYPHS[ord(c)] if ord(c) < 0x20 and c != "\n" else "⌂" if c == "\x7f" else c
                   for c in text)


def fail(case, message):
    FAILURES.append(f"{case}: {message}")


# Report rows and the counters they show.
CONNECT_ROWS = [("112500", "rate112500"), ("64000", "rate64000"), ("57600", "rate57600"), ("38400", "rate38400"),
                ("33600", "rate33600"), ("31200", "rate31200"), ("28800", "rate28800"), ("26400", "rate26400"),
                ("24000", "rate24000"), ("21600", "rate21600"), ("19200", "rate19200"), ("16800", "rate16800"),
                ("14400", "rate14400"), ("12000", "rate12000"), ("9600", "rate9600"), ("7200", "rate7200"),
                ("4800", "rate4800"), ("2400", "rate2400"), ("1200", "rate1200"), ("300", "rate300"),
                ("Other", "otherConnects")]
SESSION_ROWS = [("Total Number Of Dial Outs Attempted", "dialOuts"), ("Total BBS  Sessions", "bbsSessions"),
                ("Total FAX  Sessions", "faxConnects"), ("File Request", "fileRequests"),
                ("Protected Sessions", "protectedSessions"), ("Public    Sessions", "publicSessions"),
                ("Unlisted  Sessions", "unlistedSessions")]


def read_reports(work):
    """The counters and names the five report files show."""
    def text(name):
        with open(os.path.join(work, name), "rb") as f:
            return f.read().decode("cp437").replace("\r\n", "\n")

    values = {}
    rows = {}
    for line in text("Connects.Txt").split("\n"):
        m = re.match(r"^│\s*(.*?)\s*=\s*(-?\d+)", line)
        if m:
            rows.setdefault(m.group(1).replace("Connect", "").replace("Rates", "").strip(), int(m.group(2)))
    for label, name in CONNECT_ROWS + SESSION_ROWS:
        values[name] = rows.get(label)
    for report, kind in (("BBS.Txt", "bbs"), ("Mail.Txt", "mail")):
        body = text(report)
        values[kind + "Bytes"] = int(re.search(r"Bytes Transferred\s*=\s*(\d+)", body).group(1))
        m = re.search(r"Connect Time\s*=\s*(-?\d+) Mins\.\s*(-?\d+) Secs\.", body)
        values[kind + "Minutes"], values[kind + "Seconds"] = int(m.group(1)), int(m.group(2))
    body = text("Excemption.Txt")
    values["mailerExcemptions"] = int(re.search(r"Mailer Excemption\s*=\s*(-?\d+)", body).group(1))
    values["nntpExcemptions"] = int(re.search(r"NNTP     =\s*(-?\d+)", body).group(1))
    values["nntpPostExcemptions"] = int(re.search(r"NNTPPOST =\s*(-?\d+)", body).group(1))
    names = {"bbs": [], "mail": []}
    kind = None
    for line in text("File.Txt").split("\n"):
        if "BBS File Transfers:" in line:
            kind = "bbs"
        elif "Mail File Transfers:" in line:
            kind = "mail"
        elif kind and line.startswith("│      ") and "=====" not in line and line.strip("│ "):
            names[kind].append(line[1:-1].strip(" "))
    values["bbsFileCount"], values["mailFileCount"] = len(names["bbs"]), len(names["mail"])
    return values, names


def check_json(case, data, values, names, line):
    keys = list(data)
    if keys != ["program", "version", "line", "log", "counters", "mailFileNames", "bbsFileNames"]:
        fail(case, f"JSON keys {keys}")
    if data["line"] != line or data["log"] != f"\\Velto\\LogFiles\\Line{line}.Log":
        fail(case, f"JSON line {data['line']!r}, log {data['log']!r}")
    counters = data["counters"]
    if len(counters) != 39:
        fail(case, f"{len(counters)} counters, not 39")
    for name, value in values.items():
        if counters.get(name) != value:
            fail(case, f"counter {name}: JSON {counters.get(name)}, reports {value}")
    for kind in ("mail", "bbs"):
        if data[kind + "FileNames"] != names[kind]:
            fail(case, f"{kind} names: JSON {data[kind + 'FileNames'][:5]}..., report {names[kind][:5]}...")


def elements(tree, name):
    """The elements of that local name, in any namespace (SVG has its own)."""
    return (e for e in tree.iter() if isinstance(e.tag, str) and e.tag.split("}")[-1] == name)


def check_page(case, page, console_reports, values):
    document = html5lib.parse(page, treebuilder="etree", namespaceHTMLElements=False)
    pres = ["".join(pre.itertext()) for pre in document.iter("pre")]
    if "".join(pres) != console_reports:
        fail(case, "the page's <pre> texts are not the console's reports")
    if len(pres) != 5:
        fail(case, f"{len(pres)} <pre> elements")
    if next(elements(document, "script"), None) is not None:
        fail(case, "a script element")
    for element in document.iter():
        for attribute in element.attrib:
            if attribute.split("}")[-1] in ("src", "href", "action", "data", "poster", "srcset", "background"):
                fail(case, f"<{element.tag} {attribute}>")
    if "://" in page or "url(" in page or "@import" in page:
        fail(case, "something that names a place to load from")
    charts = {}
    for svg in elements(document, "svg"):
        title = next(elements(svg, "title"), None)
        desc = next(elements(svg, "desc"), None)
        if title is None or desc is None or not (desc.text or "").strip():
            fail(case, "a chart without a title and a text alternative")
            continue
        charts[title.text] = [["".join(t.itertext()) for t in elements(g, "text")] for g in elements(svg, "g")]
    bars = charts.get("Connects by rate", [])
    expected = [[label, str(values[name])] for label, name in CONNECT_ROWS] + [["FAX", str(values["faxConnects"])]]
    if bars != expected:
        fail(case, f"Connects bars {bars}, expected {expected}")
    if len(charts) != 4:
        fail(case, f"{len(charts)} charts")


def hostile_log():
    names = ["<script>alert(1)</script>", "a&b", "\"quoted\"", "it's", "\x1b]0;PWN\x07\x1b[2J", "\x7f\x80\x9b\xfe",
             "</pre><b>x</b>"]
    lines = []
    for i, name in enumerate(names):
        lines.append("22-12-26 04:48:32 " + ("Public mail session" if i % 2 else "BBS session started"))
        lines.append(f"22-12-26 04:48:33 {name} {i + 1} bytes apx.")
        lines.append(f"22-12-26 04:48:34 FIN: {1000 * (i + 1)} bytes {i} min {17 * i} sec")
    return ("\r\n".join(lines) + "\r\n").encode("latin-1")


def random_log(seed):
    generator = random.Random(seed)
    pieces = ["CONNECT 2400", "CONNECT 28800/ARQ", "CONNECT 64000", "CONNECT FAX", "CONNECT 115200", "New caller",
              "BBS session started", "Lost carrier", "Mailer exception", "Protected mail session",
              "Public mail session", "Unlisted mail session", "File request", "RING", "Calling ",
              "++++++++++++ Logged Exception In NNTP ++++++++++++", "f%d.zip %d bytes apx.",
              "FIN: %d bytes %d min %d sec", "nothing"]
    lines = []
    for _ in range(3000):
        piece = generator.choice(pieces)
        if "%d" in piece:
            piece = piece % tuple(generator.randrange(100000) for _ in range(piece.count("%d")))
        lines.append("22-12-26 04:48:32 " + piece)
    return ("\r\n".join(lines) + "\r\n").encode("latin-1")


def test_patterns():
    return "\r\n".join(["CONNECT", "New caller", "BBS session started", "Lost carrier", "Mailer exception",
                        "VeltoBASE online", "VeltoBASE offline", "Protected mail session", "Public mail session",
                        "Unlisted mail session", "File request", "RING", "***EMSI Mailer Session", "Calling "]) + "\r\n"


def run_case(case, line, log=None, patterns=None):
    scratch = tempfile.mkdtemp(prefix="velto-web-")
    try:
        work = os.path.join(scratch, "sample")
        shutil.copytree(SAMPLE, work)
        # The programs get the environment the test names, not the caller's.
        env = {"PATH": "/usr/bin:/bin"}
        subprocess.run([VELTOLACFG, "Language.Txt"], cwd=work, check=True, capture_output=True, env=env)
        if patterns is not None:
            with open(os.path.join(work, "VeltoLA.Cfg"), "w", newline="") as f:
                f.write(patterns)
        if log is not None:
            with open(os.path.join(work, "Velto", "LogFiles", f"Line{line}.Log"), "wb") as f:
                f.write(log)
        run = subprocess.run([VELTOLA, "--html", "page.html", "--json", "data.json", line], cwd=work,
                             capture_output=True, env=env)
        if run.returncode != 0:
            fail(case, f"status {run.returncode}: {run.stderr!r}")
            return
        out = run.stdout
        console_reports = shown(out[out.index(b"\xda"):])
        values, names = read_reports(work)
        with open(os.path.join(work, "data.json"), "rb") as f:
            raw = f.read()
        data = json.loads(raw.decode("utf-8"))  # strict UTF-8
        check_json(case, data, values, names, line)
        with open(os.path.join(work, "page.html"), "rb") as f:
            check_page(case, f.read().decode("utf-8"), console_reports, values)
    finally:
        shutil.rmtree(scratch)


def main():
    cases = [("sample line 1", "1", None, None), ("sample line 2", "2", None, None),
             ("sample line 3", "3", None, None), ("hostile names", "4", hostile_log(), test_patterns()),
             ("a random log", "5", random_log(7), test_patterns())]
    for case, line, log, patterns in cases:
        run_case(case, line, log, patterns)
    for failure in FAILURES:
        print("web test:", failure)
    if FAILURES:
        sys.exit(1)
    print(f"web test: passed, {len(cases)} logs")


main()
