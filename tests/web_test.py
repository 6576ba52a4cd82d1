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
import datetime
import html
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

try:
    import jsonschema
except ImportError:
    print("web_test.py: skipped: no Python module jsonschema (Debian: python3-jsonschema)")
    sys.exit(1 if os.environ.get("VELTO_REQUIRE_PYTHON_MODULES") else 77)

VELTOLA, VELTOLACFG, SAMPLE = (os.path.abspath(a) for a in sys.argv[1:4])
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "doc", "run.schema.json")) as schema_file:
    SCHEMA = json.load(schema_file)
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "doc", "history.schema.json")) as schema_file:
    HISTORY_SCHEMA = json.load(schema_file)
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


JSON_KEYS = ["program", "version", "line", "log", "counters", "mailFileNames", "bbsFileNames", "format", "generated",
             "logFile", "logSize", "period", "connects", "sessions", "transfers", "exceptions", "lines", "perLine",
             "since", "until", "logs", "logFiles"]


def read_patterns(path):
    """The scan's 16 texts in slot order, from the pattern file's lines."""
    with open(path, "rb") as f:
        lines = f.read().replace(b"\r", b"").decode("latin-1").split("\n")
    lines = [line[:999] for line in (lines + [""] * 14)[:14]]
    nntp = ["++++++++++++ Logged Exception In NNTP ++++++++++++", "++++++++++++ Logged Exception In NNTPPOST ++++++++++++"]
    return lines[:5] + nntp + lines[5:]


def read_log(path, patterns):
    """An independent reading of what the page and the JSON take from the
    log beyond the reports: the period, from every line's lead-in, and the
    connects the scan counts by their hours and days (the line after a
    transfer line in a session is its FIN line, whatever it holds)."""
    with open(path, "rb") as f:
        data = f.read()
    if data.endswith(b"\x1a"):
        data = data[:-1]
    stamps = []
    by_hour = [0] * 24
    by_day = {}
    kind = None
    fin_next = False
    lines = data.replace(b"\r", b"").split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    for raw in lines:
        text = raw.split(b"\0")[0].decode("latin-1")[:999]
        stamp = None
        m = re.match(r"(\d\d)/(\d\d)/(\d\d) (\d\d):(\d\d):(\d\d)", text)
        if m:
            month, day, year, hour, minute, second = (int(g) for g in m.groups())
            year += 1900 if year >= 80 else 2000
            try:
                stamp = datetime.datetime(year, month, day, hour, minute, second)
                stamps.append(stamp)
            except ValueError:
                pass
        if fin_next:
            fin_next = False
            continue
        row = next((i for i, pattern in enumerate(patterns) if pattern in text), None)
        if row in (2, 9, 10, 11):
            kind = "bbs" if row == 2 else "mail"
        if row is None and "bytes apx." in text and kind:
            fin_next = True
        # A connect line the scan counts: the pattern right after the lead-in.
        if row == 0 and text[18:18 + len(patterns[0])] == patterns[0]:
            clock = re.fullmatch(r"(\d\d):(\d\d):(\d\d)", text[9:17])
            if clock and int(clock.group(1)) < 24 and int(clock.group(2)) < 60 and int(clock.group(3)) < 60:
                by_hour[int(clock.group(1))] += 1
            if stamp:
                by_day[stamp.date().isoformat()] = by_day.get(stamp.date().isoformat(), 0) + 1
    period = {"first": min(stamps).isoformat(), "last": max(stamps).isoformat()} if stamps else None
    return period, (by_hour if any(by_hour) else None), (by_day or None)


def check_schema(case, data):
    try:
        jsonschema.validate(data, SCHEMA)
    except jsonschema.ValidationError as error:
        fail(case, f"the JSON against its schema: {error.message} at {list(error.absolute_path)}")


def check_json(case, data, values, names, line, reading, log_size):
    period, by_hour, by_day = reading
    counters = data["counters"]
    keys = list(data)
    if keys != JSON_KEYS:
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
    if data.get("format") != 2 or not re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d", data["generated"]):
        fail(case, f"format {data.get('format')}, generated {data.get('generated')!r}")
    if data.get("period") != period:
        fail(case, f"period {data.get('period')}, the log's {period}")
    if data.get("logSize") != log_size or not data.get("logFile", "").endswith(f"Line{line}.Log"):
        fail(case, f"log file {data.get('logFile')!r} of {data.get('logSize')} bytes, not {log_size}")
    connects = data["connects"]
    rates = {rate: counters["rate" + rate] for rate in connects["byRate"]}
    if rates != connects["byRate"] or len(rates) != 20:
        fail(case, f"connects by rate {connects['byRate']}")
    total = sum(rates.values()) + counters["faxConnects"] + counters["otherConnects"]
    if connects["total"] != total or connects["fax"] != counters["faxConnects"] or connects["other"] != counters["otherConnects"]:
        fail(case, f"connects total {connects['total']}, the counters' {total}")
    if connects["byHour"] != by_hour or connects["byDay"] != by_day:
        fail(case, f"connects by hour {connects['byHour']} and by day {connects['byDay']}, the log's {by_hour} and {by_day}")
    sessions = data["sessions"]
    mail = counters["protectedSessions"] + counters["publicSessions"] + counters["unlistedSessions"]
    if (sessions["mail"], sessions["bbs"], sessions["public"]) != (mail, counters["bbsSessions"], counters["publicSessions"]):
        fail(case, f"sessions {sessions}")
    for kind in ("bbs", "mail"):
        transfers = data["transfers"][kind]
        listed = [f["name"] for f in transfers["files"] for _ in range(f["count"])]
        if sorted(listed) != sorted(names[kind]) or transfers["listed"] != len(names[kind]):
            fail(case, f"{kind} files {transfers['files'][:3]}... not the File report's names")
        order = [(-f["count"], -f["bytes"], f["name"]) for f in transfers["files"]]
        if order != sorted(order):
            fail(case, f"{kind} files not most sent first")
        if transfers["count"] != transfers["listed"] + transfers["notListed"]:
            fail(case, f"{kind} transfers {transfers['count']} are not the listed and the rest")
        if transfers["seconds"] != counters[kind + "Minutes"] * 60 + counters[kind + "Seconds"]:
            fail(case, f"{kind} seconds {transfers['seconds']}")
    if data["exceptions"] != {"mailer": counters["mailerExcemptions"], "nntp": counters["nntpExcemptions"],
                              "nntpPost": counters["nntpPostExcemptions"]}:
        fail(case, f"exceptions {data['exceptions']}")
    own = data["perLine"]
    if data["lines"] != [line] or len(own) != 1 or own[0]["line"] != line:
        fail(case, f"lines {data['lines']}, perLine of {[entry['line'] for entry in own]}")
    else:
        for key in ("logFile", "logSize", "period", "connects", "sessions", "exceptions"):
            if own[0][key] != data[key]:
                fail(case, f"perLine's {key} {own[0][key]} is not the run's {data[key]} for one line")
        for kind in ("bbs", "mail"):
            whole = {k: v for k, v in data["transfers"][kind].items() if k != "files"}
            if own[0]["transfers"][kind] != whole:
                fail(case, f"perLine's {kind} transfers {own[0]['transfers'][kind]}, the run's {whole}")
    check_schema(case, data)


def elements(tree, name):
    """The elements of that local name, in any namespace (SVG has its own)."""
    return (e for e in tree.iter() if isinstance(e.tag, str) and e.tag.split("}")[-1] == name)


def typed_as_shown(text):
    """What the operator typed as the page shows it: each control character,
    each of U+0080 to U+009F and each noncharacter as U+FFFD."""
    def showable(c):
        point = ord(c)
        return not (point < 0x20 or 0x7F <= point <= 0x9F or 0xFDD0 <= point <= 0xFDEF or point & 0xFFFE == 0xFFFE)
    return "".join(c if showable(c) else "\ufffd" for c in text)


def check_page(case, page, console_reports, values, charts_expected):
    parser = html5lib.HTMLParser(strict=True, tree=html5lib.getTreeBuilder("etree"), namespaceHTMLElements=False)
    try:
        document = parser.parse(page)
    except html5lib.html5parser.ParseError as error:
        fail(case, f"the page does not parse without error: {error}; {parser.errors[:3]}")
        return
    pres = ["".join(pre.itertext()) for pre in document.iter("pre")]
    # The reports in order, as the console showed them but for the blank
    # lines before each.
    at = 0
    for pre in pres:
        found = console_reports.find(pre, at)
        if pre.startswith("\n") or found < 0 or console_reports[at:found].strip("\n"):
            fail(case, "the page's <pre> texts are not the console's reports")
            break
        at = found + len(pre)
    if console_reports[at:].strip("\n"):
        fail(case, "the page's <pre> texts end before the console's reports")
    if len(pres) != 5:
        fail(case, f"{len(pres)} <pre> elements")
    if next(elements(document, "script"), None) is not None:
        fail(case, "a script element")
    for element in document.iter():
        for attribute in element.attrib:
            name = attribute.split("}")[-1]
            if name == "href" and element.attrib[attribute].startswith("#"):
                continue  # a link within the page
            if name in ("src", "href", "action", "data", "poster", "srcset", "background"):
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
    # Each bar as long as its number says: the largest 250 units, the others
    # in proportion, rounded; a count below 1 as no bar at all.
    for svg in elements(document, "svg"):
        widths = [int(rect.get("width")) for rect in elements(svg, "rect")]
        title = next(elements(svg, "title")).text
        if title == "Bytes transferred":
            measures = [values["mailBytes"], values["bbsBytes"]]
        else:
            numbers = [list(elements(g, "text"))[1] for g in elements(svg, "g")]
            measures = [max(0, int("".join(number.itertext()).replace(",", ""))) for number in numbers]
        largest = max(measures) if measures else 0
        expected_widths = [int(m / largest * 250 + 0.5) if largest else 0 for m in measures]
        if widths != expected_widths:
            fail(case, f"{title}: bars {widths}, expected {expected_widths}")
    # The charts' numbers are grouped by thousands, as the summary's are.
    sessions = [[label, f"{values[name]:,}"] for label, name in
                (("BBS", "bbsSessions"), ("Protected mail", "protectedSessions"), ("Public mail", "publicSessions"),
                 ("Unlisted mail", "unlistedSessions"), ("FAX", "faxConnects"), ("Dial-outs", "dialOuts"),
                 ("File requests", "fileRequests"))]
    if charts.get("Sessions by kind") != sessions:
        fail(case, f"sessions bars {charts.get('Sessions by kind')}, expected {sessions}")
    bars = charts.get("Connects by rate", [])
    expected = [[label + ("" if label == "Other" else " bps"), f"{values[name]:,}"] for label, name in CONNECT_ROWS]
    expected.append(["FAX", f"{values['faxConnects']:,}"])
    if bars != expected:
        fail(case, f"Connects bars {bars}, expected {expected}")
    if sorted(charts) != sorted(charts_expected):
        fail(case, f"charts {sorted(charts)}, expected {sorted(charts_expected)}")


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


def many_transfers():
    """More transfers than a table holds, some with names longer than 39
    characters, with the lines the scan skips dated on both sides of the
    century window (80 is 1980, 79 is 2079)."""
    lines = ["12/31/79 23:59:59 nothing counted, the latest line", "01/01/80 00:00:00 nothing, the earliest",
             "01/02/80 10:00:00 CONNECT 2400", "01/02/80 10:00:01 BBS session started"]
    for i in range(5200):
        name = f"file{i:04d}.zip" if i % 7 else f"a-name-longer-than-thirty-nine-characters-{i:04d}.zip"
        lines.append(f"01/02/80 10:00:02 {name} {i} bytes apx.")
        lines.append(f"01/02/80 10:00:03 FIN: {i + 1} bytes 0 min 1 sec")
    return ("\r\n".join(lines) + "\r\n").encode("latin-1"), {
        "count": 5200, "listed": 5000, "notListed": 200,
        "namesCut": sum(1 for i in range(5000) if i % 7 == 0), "bytes": sum(i + 1 for i in range(5200))}


def negative_minutes_log():
    """FIN lines whose minutes make a total below 0, which draws no bar."""
    lines = ["12/01/96 10:00:00 BBS session started", "12/01/96 10:00:01 a.zip 10 bytes apx.",
             "12/01/96 10:00:02 FIN: 100 bytes -30 min 0 sec", "12/01/96 10:01:00 Public mail session",
             "12/01/96 10:01:01 b.zip 10 bytes apx.", "12/01/96 10:01:02 FIN: 100 bytes 7 min 0 sec"]
    return ("\r\n".join(lines) + "\r\n").encode("latin-1")


def undated_log():
    """Lead-ins that give no time at all."""
    lines = ["no lead-in here at all: CONNECT 2400", "xxxxxxxxxxxxxxxxxx CONNECT 2400", "13/45/96 99:99:99 CONNECT 9600"]
    return ("\r\n".join(lines) + "\r\n").encode("latin-1")


def lines_read_in_full_log():
    """The period's ends in lines the scan reads in full: lead-ins with a
    lone CR or a NUL after them, and a last line without its line feed,
    which the reader never holds whole."""
    lines = [b"12/01/96 10:00:00 CONNECT 2400", b"11/30/96 2\r3:00:00 BBS session started",
             b"12/01/96 11:00:00 a.zip 10 bytes apx.", b"12/01/96 11:00:01 FIN: 10 bytes 0 min 1 sec",
             b"12/01/96 12:00:00 nothing\0 after a NUL", b"12/02/96 08:00:00 the latest, with no line feed"]
    return b"\r\n".join(lines)


def fin_line_across_a_read(fin_at):
    """A log whose latest line is a FIN line that starts fin_at bytes into
    the log, the transfer line before it ending just before: around the
    reader's first read (16 KiB), the FIN line is read in full after the
    next read, never held whole."""
    filler = b"12/01/96 10:00:00 nothing to count here\r\n"
    session = b"12/01/96 10:00:01 BBS session started\r\n"
    transfer = b"12/01/96 10:00:02 a.zip 10 bytes apx.\r\n"
    fin = b"12/02/96 23:59:59 FIN: 10 bytes 0 min 1 sec\r\n"
    head = fin_at - len(session) - len(transfer)
    log = filler * (head // len(filler))
    log += b"12/01/96 10:00:00 " + b"x" * (head - len(log) - 20) + b"\r\n"
    return log + session + transfer + fin


def test_patterns():
    return "\r\n".join(["CONNECT", "New caller", "BBS session started", "Lost carrier", "Mailer exception",
                        "VeltoBASE online", "VeltoBASE offline", "Protected mail session", "Public mail session",
                        "Unlisted mail session", "File request", "RING", "***EMSI Mailer Session", "Calling "]) + "\r\n"


def run_case(case, line, log=None, patterns=None, transfers=None, zone=None):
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
        run_env = dict(env, **({"TZ": zone[0]} if zone else {}))
        run = subprocess.run([VELTOLA, "--html", "page.html", "--json", "data.json", line], cwd=work,
                             capture_output=True, env=run_env)
        if run.returncode != 0:
            fail(case, f"status {run.returncode}: {run.stderr!r}")
            return
        out = run.stdout
        console_reports = shown(out[out.index(b"\xda"):])
        values, names = read_reports(work)
        log_path = os.path.join(work, "Velto", "LogFiles", f"Line{line}.Log")
        reading = read_log(log_path, read_patterns(os.path.join(work, "VeltoLA.Cfg")))
        period, by_hour, by_day = reading
        with open(os.path.join(work, "data.json"), "rb") as f:
            raw = f.read()
        data = json.loads(raw.decode("utf-8"))  # strict UTF-8
        counters = data["counters"]
        check_json(case, data, values, names, line, reading, os.path.getsize(log_path))
        if zone and not data["generated"].endswith(zone[1]):
            fail(case, f"generated {data['generated']} in TZ={zone[0]}, not at {zone[1]}")
        if transfers is not None:
            got = {key: data["transfers"]["bbs"][key] for key in transfers}
            if got != transfers:
                fail(case, f"BBS transfers {got}, the log's {transfers}")
        charts = ["Connects by rate", "Sessions by kind", "Bytes transferred", "Transfer minutes"]
        charts += (["Connects by hour of the day"] if by_hour else []) + (["Connects by day"] if by_day else [])
        with open(os.path.join(work, "page.html"), "rb") as f:
            page = f.read().decode("utf-8")
        check_page(case, page, console_reports, values, charts)
        title = re.search(r"<title>(.*?)</title>", page, re.S).group(1)
        days = sorted({period["first"][:10], period["last"][:10]}) if period else None
        if html.unescape(title) != f"VeltoLA: line {typed_as_shown(line)}, " + (
                " to ".join(days) if days else f"run {data['generated'][:10]}"):
            fail(case, f"the title {title!r}")
        if transfers is not None and "200 transfers are not listed" not in page:
            fail(case, "the page does not say what the full table left out")
        if transfers is not None:
            # The top 20 names in the table, the rest folded away.
            bbs = page[page.index('id="files-bbs"'):page.index('id="files-mail"')]
            rows = len(data["transfers"]["bbs"]["files"])
            shown_rows = bbs[:bbs.index("<details>")].count("<tr><td") if "<details>" in bbs else -1
            if shown_rows != 20 or f"<summary>{rows - 20:,} more</summary>" not in bbs or bbs.count("<tr><td") != rows:
                fail(case, f"the BBS files: {shown_rows} shown, {bbs.count('<tr><td')} in all, not 20 of {rows}")
        if by_hour is None and "give no time" not in page:
            fail(case, "the page does not say why it has no chart by hour")
        if by_hour is not None and by_day is None and "give no date" not in page:
            fail(case, "the page does not say why it has no chart by day")
    finally:
        shutil.rmtree(scratch)


def run_json(work, args):
    env = {"PATH": "/usr/bin:/bin"}
    run = subprocess.run([VELTOLA, "--json", "run.json"] + args, cwd=work, capture_output=True, env=env)
    if run.returncode != 0:
        return None, run
    with open(os.path.join(work, "run.json"), "rb") as f:
        return json.loads(f.read().decode("utf-8")), run


def check_several_lines():
    """The sample's three lines in one run: the sum of each line's run."""
    case = "the sample's lines 1 2 3 in one run"
    scratch = tempfile.mkdtemp(prefix="velto-web-")
    try:
        work = os.path.join(scratch, "sample")
        shutil.copytree(SAMPLE, work)
        subprocess.run([VELTOLACFG, "Language.Txt"], cwd=work, check=True, capture_output=True, env={"PATH": "/usr/bin:/bin"})
        alone = [run_json(work, [line])[0] for line in ("1", "2", "3")]
        together, run = run_json(work, ["--history", "runs.jsonl", "1", "2", "3"])
        if together is None:
            fail(case, f"status {run.returncode}: {run.stderr!r}")
            return
        if together["lines"] != ["1", "2", "3"] or together["line"] != "1+2+3":
            fail(case, f"lines {together['lines']}, line {together['line']!r}")
        if " + ".join(together["logs"]) != together["log"] or " + ".join(together["logFiles"]) != together["logFile"]:
            fail(case, f"logs {together['logs']} and logFiles {together['logFiles']} are not the joined strings' parts")
        for i, one in enumerate(alone):
            entry = together["perLine"][i]
            for key in ("logFile", "logSize", "period", "connects", "sessions", "exceptions"):
                if entry[key] != one[key]:
                    fail(case, f"line {i + 1}'s {key}: {entry[key]}, alone {one[key]}")
        for name, value in together["counters"].items():
            if name.endswith("Minutes") or name.endswith("Seconds"):
                continue  # carried once, after the sum
            total = sum(one["counters"][name] for one in alone)
            if value != total:
                fail(case, f"counter {name}: {value}, the lines' sum {total}")
        for kind in ("bbs", "mail"):
            seconds = sum(one["transfers"][kind]["seconds"] for one in alone)
            minutes, rest = divmod(seconds, 60)
            if (together["counters"][kind + "Minutes"], together["counters"][kind + "Seconds"]) != (minutes, rest):
                fail(case, f"{kind} time {together['counters'][kind + 'Minutes']} min, the lines' {minutes} min {rest} s")
            names = [name for one in alone for name in one[kind + "FileNames"]]
            if together[kind + "FileNames"] != names:
                fail(case, f"{kind} names are not the lines' in their order")
        firsts = [one["period"]["first"] for one in alone]
        lasts = [one["period"]["last"] for one in alone]
        if together["period"] != {"first": min(firsts), "last": max(lasts)}:
            fail(case, f"period {together['period']}")
        check_schema(case, together)
        # The history's entry: the same document on one line, without the
        # name lists and the file tables.
        with open(os.path.join(work, "runs.jsonl"), "rb") as f:
            entries = f.read().decode("utf-8").split("\n")
        if len(entries) != 2 or entries[1] != "":
            fail(case, f"the history holds {len(entries) - 1} lines, not 1")
        entry = json.loads(entries[0])
        try:
            jsonschema.validate(entry, HISTORY_SCHEMA)
        except jsonschema.ValidationError as error:
            fail(case, f"the history's entry against its schema: {error.message} at {list(error.absolute_path)}")
        for kind in ("bbs", "mail"):
            del together[kind + "FileNames"]
            del together["transfers"][kind]["files"]
        if entry != together:
            fail(case, "the history's entry is not the run's JSON without its name lists and file tables")
    finally:
        shutil.rmtree(scratch)


def own_day(line):
    """The day a line's lead-in gives: columns 1 to 17, CRs dropped, as a real
    MM/DD/YY HH:MM:SS (80 to 99 as 19xx), or None."""
    text = line.replace(b"\r", b"")[:17].decode("latin-1")
    match = re.fullmatch(r"(\d\d)/(\d\d)/(\d\d) (\d\d):(\d\d):(\d\d)", text)
    if not match:
        return None
    month, day, year, hour, minute, second = (int(group) for group in match.groups())
    try:
        datetime.datetime(1900 + year if year >= 80 else 2000 + year, month, day, hour, minute, second)
    except ValueError:
        return None
    return datetime.date(1900 + year if year >= 80 else 2000 + year, month, day)


def cut_to_period(log, since, until):
    """The lines of log whose day lies in the period, each undated line of
    the day of the nearest dated line before it."""
    kept, day = [], None
    pieces = log.split(b"\n")  # only a line feed ends a line
    for line in [piece + b"\n" for piece in pieces[:-1]] + ([pieces[-1]] if pieces[-1] else []):
        day = own_day(line) or day
        if day is not None and (since is None or since <= day) and (until is None or day <= until):
            kept.append(line)
    return b"".join(kept)


def check_periods():
    """Runs of random periods of the sample's logs: each the run of the lines
    the period holds, as cut here, and naming its days."""
    case = "periods of the sample's lines"
    scratch = tempfile.mkdtemp(prefix="velto-web-")
    randomly = random.Random(44)
    try:
        work = os.path.join(scratch, "sample")
        shutil.copytree(SAMPLE, work)
        subprocess.run([VELTOLACFG, "Language.Txt"], cwd=work, check=True, capture_output=True, env={"PATH": "/usr/bin:/bin"})
        logs = os.path.join(work, "Velto", "LogFiles")
        for round_ in range(12):
            line = str(randomly.randint(1, 3))
            with open(os.path.join(logs, f"Line{line}.Log"), "rb") as f:
                log = f.read()
            first = datetime.date(1996, 12, 1) + datetime.timedelta(days=randomly.randint(0, 30))
            since = first if randomly.random() < 0.8 else None
            until = first + datetime.timedelta(days=randomly.randint(0, 10)) if randomly.random() < 0.8 else None
            args = (["--since", since.isoformat()] if since else []) + (["--until", until.isoformat()] if until else [])
            with open(os.path.join(logs, "Line16.Log"), "wb") as f:
                f.write(cut_to_period(log, since, until))
            period, run = run_json(work, args + [line])
            cut, _ = run_json(work, ["16"])
            if period is None or cut is None:
                fail(case, f"round {round_}: status {run.returncode}: {run.stderr!r}")
                continue
            if period["counters"] != cut["counters"] or period["connects"] != cut["connects"]:
                fail(case, f"round {round_}: line {line} {args}: counters differ from the cut log's")
            if (period["since"], period["until"]) != (since and since.isoformat(), until and until.isoformat()):
                fail(case, f"round {round_}: since {period['since']}, until {period['until']}")
            check_schema(case, period)
    finally:
        shutil.rmtree(scratch)


def main():
    cases = [("sample line 1", "1", None, None), ("sample line 2", "2", None, None),
             ("sample line 3", "3", None, None), ("hostile names", "4", hostile_log(), test_patterns()),
             ("a random log", "5", random_log(7), test_patterns())]
    for case, line, log, patterns in cases:
        run_case(case, line, log, patterns)
    log, transfers = many_transfers()
    run_case("more transfers than a table holds", "6", log, test_patterns(), transfers)
    run_case("no lead-in gives a time", "7", undated_log(), test_patterns(), zone=("EST+5", "-05:00"))
    run_case("an empty log", "9", b"", test_patterns(), zone=("XYZ-3:30", "+03:30"))
    run_case("minutes below 0", "10", negative_minutes_log(), test_patterns())
    run_case("lead-ins of lines read in full", "11", lines_read_in_full_log(), test_patterns())
    for fin_at in range(16384 - 48, 16384 + 8, 8):
        run_case(f"the latest line a FIN line at {fin_at}", "12", fin_line_across_a_read(fin_at), test_patterns())
    run_case("a line typed with controls and markup", "8\u0085&<b>\ufffe\x01", random_log(3), test_patterns())
    cases += [None] * 13
    check_several_lines()
    check_periods()
    for failure in FAILURES:
        print("web test:", failure)
    if FAILURES:
        sys.exit(1)
    print(f"web test: passed, {len(cases)} logs")


main()
