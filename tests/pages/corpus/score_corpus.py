#!/usr/bin/env python3
"""Scores the corpus with a zedo-cli and prints, per question kind and producer, the share of the marks that the
full answers, the half answers and the saved materials earn (run by hand, to compare two builds or contents).

    tests/pages/corpus/score_corpus.py ZEDO_CLI [CONTENT_ROOT]

Subject 65 is scored against its own content root, which every version of office-score reads as subject 65. The
chapter records are left to the table test (test_office_corpus.cpp), which scores them through their sessions."""

import json
import os
import subprocess
import sys
from collections import defaultdict

HERE = os.path.dirname(os.path.abspath(__file__))


def main():
    cli = sys.argv[1]
    root = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "..", "..", "..", "content", "demo"))
    listing = json.load(open(os.path.join(HERE, "corpus.json"), encoding="utf-8"))["answers"]
    table = defaultdict(lambda: defaultdict(lambda: [0, 0]))
    refused = defaultdict(int)
    for answer in listing:
        subject, question = answer["subject"], answer["question"]
        if "-CH" in question:
            continue  # chapter records are scored by their chapter sessions, which office-score does not run
        kind = f'{subject} {question.split("-")[0]}'
        subject_root = os.path.join(root, "subjects", "ms65", "operation_content") if subject == "65" else root
        for variant in ("full", "half", "material"):
            if variant not in answer["files"]:
                continue  # a task of one step has no half answer
            path = os.path.join(HERE, answer["files"][variant])
            run = subprocess.run([cli, "office-score", subject_root, subject, question, path], capture_output=True,
                                 text=True)
            cell = table[(kind, answer["producer"])][variant]
            if run.returncode != 0:
                refused[(kind, answer["producer"], variant)] += 1
                print(f"refused: {question} {answer['producer']} {variant}: {run.stderr.strip()[:200]}",
                      file=sys.stderr)
                continue
            result = json.loads(run.stdout)
            cell[0] += result["earned_units"]
            cell[1] += result["max_units"]
    print("| kind | producer | full | half | material |")
    print("|---|---|---|---|---|")
    for (kind, producer), cells in sorted(table.items()):
        shown = []
        for variant in ("full", "half", "material"):
            earned, most = cells[variant]
            text = f"{100 * earned / most:.1f} %" if most else "-"
            if refused[(kind, producer, variant)]:
                text += f" ({refused[(kind, producer, variant)]} refused)"
            shown.append(text)
        print(f"| {kind} | {producer} | " + " | ".join(shown) + " |")


if __name__ == "__main__":
    main()
