#!/usr/bin/env python3
"""Makes doc/history.schema.json from doc/run.schema.json: a history entry is
the run's JSON without the name lists (mailFileNames, bbsFileNames) and the
transfers' files tables.

  scripts/history_schema.py          writes doc/history.schema.json
  scripts/history_schema.py --check  fails when it is not what this makes
"""
import copy
import json
import os
import sys

DOC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "doc")
LEFT_OUT = ("mailFileNames", "bbsFileNames")


def history_schema(run):
    entry = copy.deepcopy(run)
    entry["title"] = "VeltoLA history entry"
    entry["description"] = ("One line of the file VeltoLA --history keeps (JSON Lines, one entry a run, oldest "
                            "first): the run's JSON as doc/run.schema.json describes it, on one line, without "
                            "mailFileNames, bbsFileNames and the transfers' files tables.")
    for key in LEFT_OUT:
        del entry["properties"][key]
        entry["required"].remove(key)
    for kind in ("mail", "bbs"):
        transfers = entry["properties"]["transfers"]["properties"][kind]
        del transfers["properties"]["files"]
        transfers["required"].remove("files")
    return json.dumps(entry, indent=2, ensure_ascii=False) + "\n"


def main():
    with open(os.path.join(DOC, "run.schema.json"), encoding="utf-8") as run_file:
        made = history_schema(json.load(run_file))
    target = os.path.join(DOC, "history.schema.json")
    if sys.argv[1:] == ["--check"]:
        with open(target, encoding="utf-8") as kept:
            if kept.read() != made:
                sys.exit("doc/history.schema.json is not made from doc/run.schema.json: run scripts/history_schema.py")
        print("history schema: made from the run's")
        return
    with open(target, "w", encoding="utf-8") as out:
        out.write(made)


main()
