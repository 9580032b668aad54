#!/usr/bin/env python3
"""Writes a small job, alone in one program folder and beside four big jobs in another.

usage: generate.py WORK FILES BIG_FOLDERS

WORK/source holds the small job's FILES small files in ten folders; WORK/alone/program has the small
job Liten only, WORK/group/program has it and four jobs Stor1..Stor4, each naming BIG_FOLDERS folders
below a main folder of its own (the folders are named, not made: the small job's run never walks
them). Each program folder backs up into a backup folder of its own; the small job carries an
identity, so a copy of its program folder (another build's) is the same job to its backup.
"""
import os
import sys
import uuid

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from job_files import write_job  # noqa: E402


def main():
    work, files, big = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    source = os.path.join(work, "source")
    folders = [source] + [os.path.join(source, "mapp%02d" % i) for i in range(10)]
    for d in folders:
        os.makedirs(d, exist_ok=True)
    for i in range(files):
        with open(os.path.join(folders[i % len(folders)], "fil%05d.txt" % i), "w") as f:
            f.write("x" * (100 + i % 900))
    for setup in ("alone", "group"):
        prog = os.path.join(work, setup, "program")
        write_job(prog, "Liten", folders, source, os.path.join(work, setup, "backup"),
                  identity=str(uuid.uuid5(uuid.NAMESPACE_URL, setup)))
        if setup == "alone":
            continue
        for j in range(1, 5):
            main = os.path.join(work, "stor%d" % j)
            os.makedirs(main, exist_ok=True)
            listed = [main]
            # Four levels deep at most, as a scan lists them: each folder before those inside it.
            for i in range(big - 1):
                parent = listed[(i * 7919) % len(listed)] if i % 3 else main
                if parent.count(os.sep) - main.count(os.sep) >= 4:
                    parent = main
                listed.append(os.path.join(parent, "mapp%06d" % i))
            write_job(prog, "Stor%d" % j, sorted(listed), main,
                      os.path.join(work, "storbackup%d" % j))


if __name__ == "__main__":
    main()
