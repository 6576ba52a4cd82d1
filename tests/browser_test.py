#!/usr/bin/env python3
"""The sample's web page in a real browser: headless Chromium, the network
off, loads it.

- Its screenshot is not blank, and the DOM it built holds the charts with
  every bar, the trends of a history of two runs among them; each trend
  chart writes its bars' values, and labels its runs apart (by the time
  where two runs share a day, by the day alone for runs of several days).
- Laid out in a frame 390 and 1280 pixels wide, under a long folder name,
  the page does not scroll sideways, every bar's number lies inside the
  frame, no table cell breaks its value over lines, and the Lines table
  shows the line, connects, sessions and bytes without scrolling.
- Printed to PDF, each of the five reports starts a page of its own and its
  box is there whole: every row, from its left border to its right; and
  with its print rules, on the printable width of A4 and of Letter, no
  element of the page reaches past the paper's edge or cuts its content.

    tests/browser_test.py VELTOLA VELTOLACFG SAMPLE_DIR [SCREENSHOT]

SCREENSHOT, when given, keeps the screenshot there (the README's picture).
Chromium is found on the PATH, or named by VELTO_CHROMIUM.
"""
import html
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

VELTOLA, VELTOLACFG, SAMPLE = (os.path.abspath(a) for a in sys.argv[1:4])
KEEP = sys.argv[4] if len(sys.argv) > 4 else None
FAILURES = []


def harness(script):
    """A page that loads page.html into a frame WIDTH pixels wide and, once it
    has loaded, runs script on it (frame and doc at hand), which writes its
    findings as JSON into the element out."""
    return ("""<!DOCTYPE html><html><body style="margin:0">
<iframe id="f" src="page.html" style="border:0;width:WIDTHpx;height:900px"></iframe>
<pre id="out">pending</pre>
<script>
document.getElementById("f").addEventListener("load", () => {
  const frame = document.getElementById("f");
  const doc = frame.contentDocument;
""" + script + """});
</script></body></html>
""")


# What the page's frame reports of itself, measured by the harness's script
# (the page itself has none).
MEASURE = harness("""  const width = frame.clientWidth;
  const numbers = [...doc.querySelectorAll("svg text.number")].map(t => {
    const box = t.getBoundingClientRect();
    return {text: t.textContent, left: box.left, right: box.right};
  });
  // The values of the tables (numbers, sizes, days, periods) whose text
  // stands on more than one line; hidden cells left out.
  const broken = [...doc.querySelectorAll("td.n, td.period")].filter(cell =>
    cell.offsetParent !== null && cell.textContent.trim() !== ""
  ).filter(cell => {
    const range = doc.createRange();
    range.selectNodeContents(cell);
    return new Set([...range.getClientRects()].map(r => Math.round(r.top))).size > 1;
  }).map(cell => cell.textContent);
  const lines = doc.getElementById("lines");
  const shown = lines ? [...lines.querySelectorAll("tr:first-child th")].filter(th => th.offsetParent !== null)
                                                                         .map(th => th.textContent) : [];
  document.getElementById("out").textContent = JSON.stringify({
    width: width,
    scrollWidth: doc.documentElement.scrollWidth,
    numbers: numbers,
    broken: broken,
    linesShown: shown,
    linesScroll: lines ? lines.querySelector(".scroll").scrollWidth - lines.querySelector(".scroll").clientWidth : 0,
    trendWidths: [...doc.querySelectorAll("#trends svg")].map(s => Math.round(s.getBoundingClientRect().width)),
  });
""")


# The page as it prints, on A4 and on Letter: its print rules applied to a
# frame as wide as the paper's printable width, then every element looked
# at: none may reach past the frame's edge, and none may hide or scroll any
# of its content sideways (on paper that is cut).
PRINT_MEASURE = harness("""  const printing = doc.createElement("style");
  for (const sheet of doc.styleSheets)
    for (const rule of sheet.cssRules)
      if (rule.media && rule.media.mediaText.includes("print"))
        for (const inner of rule.cssRules) printing.textContent += inner.cssText + "\\n";
  doc.head.appendChild(printing);
  const width = frame.clientWidth;
  const wide = [];
  for (const element of doc.body.querySelectorAll("*")) {
    if (element.offsetParent === null && element.tagName !== "BODY") continue;
    const style = doc.defaultView.getComputedStyle(element);
    const box = element.getBoundingClientRect();
    const clips = style.overflowX !== "visible" && element.scrollWidth > element.clientWidth + 1;
    if (box.right > width + 1 || clips)
      wide.push(element.tagName + (element.id ? "#" + element.id : "") + " " + Math.round(box.right) +
                (clips ? " clips " + element.scrollWidth : ""));
  }
  document.getElementById("out").textContent = JSON.stringify({width: width, wide: wide.slice(0, 6)});
""")


def fail(message):
    FAILURES.append(message)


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


def run_browser(browser, arguments):
    return subprocess.run(browser + arguments, check=True, capture_output=True, timeout=120).stdout


def check_screenshot(browser, page, shot):
    run_browser(browser, ["--window-size=1100,7700", "--screenshot=" + shot, page])  # the whole page
    image = Image.open(shot).convert("RGB")
    colours = image.getcolors(maxcolors=1 << 20) or []
    if len(colours) < 8:
        fail(f"the screenshot is blank: {len(colours)} colours in {image.size}")
    dom = run_browser(browser, ["--dump-dom", page]).decode("utf-8")
    if dom.count("<svg") != 6 + 5:
        fail(f"{dom.count('<svg')} charts in the DOM, not 11")
    bars = len(re.findall(r"<rect\b", dom))
    days = json.load(open(os.path.join(os.path.dirname(page[len("file://"):]), "run.json")))["connects"]["byDay"]
    if bars != 22 + 7 + 2 + 2 + 24 + len(days) + 5 * 2:
        fail(f"{bars} bars in the DOM")
    if 'id="trends"' not in dom:
        fail("the DOM lacks the trends of the history")
    if len(re.findall(r"<rect\b[^>]*><title>\d{4}-\d\d-\d\d( \d\d:\d\d)?( \(\d+\))?: ", dom)) != 5 * 2:
        fail("the trend bars do not each carry their day and value as a title")
    if "CONNECTS-SUMMARY" not in dom or "<script" in dom:
        fail("the DOM lacks the Connects report, or holds a script")


def measure(browser, work, name, harness_text, width):
    """What the harness's script found of the page in a frame `width` pixels
    wide, or None when it could not measure it."""
    harness = os.path.join(work, name)
    with open(harness, "w") as f:
        f.write(harness_text.replace("WIDTH", str(width)))
    dom = run_browser(browser, ["--allow-file-access-from-files", "--virtual-time-budget=10000",
                                "--window-size=1400,1000", "--dump-dom", "file://" + harness]).decode("utf-8")
    found = re.search(r'<pre id="out">(.*?)</pre>', dom, re.S)
    if not found or found.group(1) == "pending":
        return None
    return json.loads(html.unescape(found.group(1)))


def check_widths(browser, work):
    for width in (390, 1280):
        measured = measure(browser, work, f"measure-{width}.html", MEASURE, width)
        if measured is None:
            fail(f"{width} px: the frame was not measured")
            continue
        if measured["scrollWidth"] > measured["width"]:
            fail(f"{width} px: the page scrolls sideways ({measured['scrollWidth']} px wide)")
        if len(measured["numbers"]) < 22:
            fail(f"{width} px: {len(measured['numbers'])} bar numbers")
        for number in measured["numbers"]:
            if number["left"] < 0 or number["right"] > measured["width"]:
                fail(f"{width} px: the bar number {number['text']} lies at {number['left']:.0f} to "
                     f"{number['right']:.0f}, outside the frame")
        if measured["broken"]:
            fail(f"{width} px: {len(measured['broken'])} cells break their value over lines: {measured['broken'][:4]}")
        for column in ("Line", "Connects", "Sessions", "BBS bytes", "Mail bytes"):
            if column not in measured["linesShown"]:
                fail(f"{width} px: the Lines table does not show {column}: {measured['linesShown']}")
        if measured["linesScroll"] > 0:
            fail(f"{width} px: the Lines table scrolls sideways by {measured['linesScroll']} px")
        if len(measured["trendWidths"]) != 5 or len(set(measured["trendWidths"])) != 1:
            fail(f"{width} px: the trend charts are not all of one size: {measured['trendWidths']}")


def check_trends(browser, page, same_day):
    """Each trend chart writes its bars' values (the last bar's at least), and
    its runs' labels differ: by the time where runs share a day."""
    dom = run_browser(browser, ["--dump-dom", page]).decode("utf-8")
    trends = dom[dom.find('id="trends"'):]
    charts = re.findall(r'<svg class="chart".*?</svg>', trends, re.S)
    if len(charts) != 5:
        fail(f"{page}: {len(charts)} trend charts, not 5")
    for chart in charts:
        values = re.findall(r'<text class="number"[^>]*>([^<]*)</text>', chart)
        if not values:
            fail(f"{page}: a trend chart writes no value on its bars")
        desc = re.search(r'<desc [^>]*>(.*?)</desc>', chart, re.S).group(1)
        labels = [html.unescape(entry.rsplit(": ", 1)[0]) for entry in desc.split("; ")]
        if len(set(labels)) != len(labels):
            fail(f"{page}: two runs read alike: {labels}")
        if same_day and not all(re.fullmatch(r"\d{4}-\d\d-\d\d \d\d:\d\d( \(\d+\))?", l) for l in labels):
            fail(f"{page}: runs of one day are not labelled by their time: {labels}")
        if not same_day and not all(re.fullmatch(r"\d{4}-\d\d-\d\d", l) for l in labels):
            fail(f"{page}: runs of several days are not labelled by their day alone: {labels}")


def check_print_widths(browser, work):
    # The printable width of each paper, with Chromium's default margins of
    # 0.4 inch a side: A4 (210 mm) and Letter (8.5 inches), in CSS pixels.
    for paper, width in (("A4", 717), ("Letter", 739)):
        measured = measure(browser, work, f"print-{paper}.html", PRINT_MEASURE, width)
        if measured is None:
            fail(f"printed on {paper}: the page was not measured")
        elif measured["wide"]:
            fail(f"printed on {paper} ({width} px): wider than the page or cut: {measured['wide']}")


def check_print(browser, work, page):
    pdf = os.path.join(work, "page.pdf")
    run_browser(browser, ["--no-pdf-header-footer", "--print-to-pdf=" + pdf, page])
    text = subprocess.run(["pdftotext", "-layout", "-enc", "UTF-8", pdf, "-"], check=True,
                          capture_output=True).stdout.decode("utf-8")
    pages = text.split("\f")
    titles = ["CONNECTS-SUMMARY", "BBS-SESSIONS SUMMARY", "MAIL SESSION SUMMARY", "FILE TRANSFER SUMMARY",
              "EXCEMPTION   SUMMARY"]
    starts = []
    for title in titles:
        at = [i for i, p in enumerate(pages) if title in p]
        if not at:
            fail(f"printed: no page holds {title}")
            continue
        starts.append(at[0])
        # The box whole: each of its rows runs from the left border to the
        # right one (pdftotext's layout may change the blanks between).
        # (A box that goes on over a page break goes on after the blank lines.)
        rows = [line.strip() for p in pages[at[0]:] for line in p.split("\n") if line.strip()]
        box = []
        for row in rows[[i for i, r in enumerate(rows) if title in r][0] - 1:]:
            box.append(row)
            if row.startswith("└"):
                break
        cut = [row for row in box if not row or row[0] not in "┌│╞└" or row[-1] not in "┐│╡┘"]
        if cut or not box[-1].startswith("└"):
            fail(f"printed: the box of {title} is cut: {cut[:2] or box[-1:]}")
    if len(set(starts)) != len(starts):
        fail(f"printed: two reports start on one page ({starts})")
    # Nothing printed past a page's edge: every word inside its page.
    boxes = subprocess.run(["pdftotext", "-bbox", "-enc", "UTF-8", pdf, "-"], check=True,
                           capture_output=True).stdout.decode("utf-8")
    for number, (width, words) in enumerate(re.findall(r'<page width="([\d.]+)"[^>]*>(.*?)</page>', boxes, re.S), 1):
        for x_max, word in re.findall(r'<word xMin="[\d.]+" yMin="[\d.]+" xMax="([\d.]+)"[^>]*>(.*?)</word>', words):
            if float(x_max) > float(width):
                fail(f"printed: page {number}: {html.unescape(word)!r} ends at {x_max}, past the page's {width}")
                break


def main():
    scratch = tempfile.mkdtemp(prefix="velto-browser-")
    try:
        # Under a long folder name without a hyphen, which the heading must
        # break rather than widen the page.
        work = os.path.join(scratch, "boardlogs2024archiveofeverylineofthebulletinboardandmailsystem", "sample")
        shutil.copytree(SAMPLE, work)
        # The programs get the environment the test names, not the caller's.
        env = {"PATH": "/usr/bin:/bin"}
        subprocess.run([VELTOLACFG, "Language.Txt"], cwd=work, check=True, capture_output=True, env=env)
        # Two nights of the three lines with a history: the page draws the
        # Lines table and the trends too.
        for _ in range(2):
            subprocess.run([VELTOLA, "--history", "runs.jsonl", "--html", "page.html", "--json", "run.json",
                            "1", "2", "3"], cwd=work, check=True, capture_output=True, env=env)
        page = "file://" + os.path.join(work, "page.html")
        shot = os.path.join(scratch, "page.png")
        browser = chromium_command(os.path.join(scratch, "profile"))
        check_screenshot(browser, page, shot)
        check_trends(browser, page, True)
        # A history of runs of several days: each run is its period's day.
        for day in ("1996-12-24", "1996-12-25", "1996-12-26"):
            subprocess.run([VELTOLA, "--since", day, "--until", day, "--history", "days.jsonl", "--html", "days.html",
                            "1", "2", "3"], cwd=work, check=True, capture_output=True, env=env)
        check_trends(browser, "file://" + os.path.join(work, "days.html"), False)
        check_widths(browser, work)
        check_print_widths(browser, work)
        check_print(browser, work, page)
        if KEEP:
            shutil.copyfile(shot, KEEP)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for failure in FAILURES:
        print("browser test:", failure)
    if FAILURES:
        sys.exit(1)
    print("browser test: passed")


main()
