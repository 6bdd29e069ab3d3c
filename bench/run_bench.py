#!/usr/bin/env python3
"""The benchmark suite: makes the tables it needs in a scratch folder, runs
every measured work beside its anchor in the same run (warm page cache,
median of several runs) and prints each figure, its anchor, the ratio, the
goal and the peak memory of the measured program.

    run_bench.py BUILD_FOLDER [SCRATCH_FOLDER] [--runs N] [--pets N] [--objects N]

Run through ./dev.sh bench. The tables take about 550 MB of scratch space.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


MEASURE = None  # the launcher that reports the child's own figures (measure.c)


def run_once(argv, stdout_path=None, codes=(0,)):
    """Runs argv, which must end with one of `codes`; returns (wall seconds,
    CPU seconds, peak KiB)."""
    out = subprocess.run([MEASURE, stdout_path or "-"] + argv, capture_output=True)
    if out.returncode not in codes:
        raise SystemExit("failed (%d): %s\n%s" %
                         (out.returncode, " ".join(argv), out.stderr.decode(errors="replace")))
    wall, cpu, kib = out.stdout.split()
    return float(wall), float(cpu), int(kib)


def warm(*paths):
    """Puts the files in the page cache afresh, untimed, so that every run
    finds them held the same way. A machine may page out file pages that
    were not read for a few seconds (proactive reclaim), which would charge
    the reading from disk to whichever command came next; and pages read
    back into such holes are held one by one, where a file read front to
    back is held in large pieces. Copying out of single pages costs reads
    about 40% more system time (an export of the 470 MB table: 165 against
    120 ms CPU), so a file's history would decide its figures. Hence each
    file is flushed, dropped from the cache and read through in one pass,
    as a table read from disk is."""
    for path in paths:
        with open(path, "rb", buffering=0) as f:
            if hasattr(os, "posix_fadvise"):
                os.fsync(f.fileno())  # only clean pages can be dropped
                os.posix_fadvise(f.fileno(), 0, 0, os.POSIX_FADV_DONTNEED)
                os.posix_fadvise(f.fileno(), 0, 0, os.POSIX_FADV_SEQUENTIAL)
            while f.read(1 << 20):
                pass


def measure(argv, runs, before=None, stdout_path=None, codes=(0,)):
    """Median wall and CPU time and the largest peak memory of `runs` runs
    after one untimed run; `before` runs ahead of every run, untimed."""
    walls, cpus, peak = [], [], 0
    for i in range(runs + 1):
        if before:
            before()
        wall, cpu, kib = run_once(argv, stdout_path, codes)
        if i == 0:
            continue
        walls.append(wall)
        cpus.append(cpu)
        peak = max(peak, kib)
    return statistics.median(walls), statistics.median(cpus), peak


def take_turns(takers, runs, turning=False):
    """Runs every (name, argv, before) of `takers` in turn, `runs` rounds
    after one untimed round, so that all see the same spells of the
    machine's noise; with `turning`, each round starts one later. Returns
    per name the median wall and CPU time and the largest peak memory."""
    taken = {name: ([], [], 0) for name, _, _ in takers}
    for i in range(runs + 1):
        shift = i % len(takers) if turning else 0
        for name, argv, before in takers[shift:] + takers[:shift]:
            if before:
                before()
            wall, cpu, kib = run_once(argv)
            if i:
                walls, cpus, peak = taken[name]
                taken[name] = (walls + [wall], cpus + [cpu], max(peak, kib))
    return {name: (statistics.median(walls), statistics.median(cpus), peak)
            for name, (walls, cpus, peak) in taken.items()}


def row(work, figure, anchor_name, anchor, goal, peak_kib, ratio=None, ok=None, unit="ms"):
    """Prints one line: the figure, its anchor, the ratio, the goal, the peak
    memory of the measured program and whether the goal is met. `figure` and
    `anchor` are (CPU, wall) pairs in seconds, or one number in `unit`."""
    def shown(value):
        if isinstance(value, tuple):
            return "%9.1f ms CPU %9.1f ms wall" % (value[0] * 1000, value[1] * 1000)
        return "%9.2f %-2s %21s" % (value, unit, "")
    if ratio is None:
        f = figure[0] if isinstance(figure, tuple) else figure
        n = anchor[0] if isinstance(anchor, tuple) else anchor
        ratio = f / n if n else float("inf")
    status = "" if ok is None else ("ok" if ok else "MISSED")
    peak = "%7.1f MiB" % (peak_kib / 1024) if peak_kib is not None else "%11s" % ""
    print("%-36s %s | %-27s %s | %7.2f× | %-24s | %s | %s" %
          (work, shown(figure), anchor_name, shown(anchor), ratio, goal, peak, status),
          flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("scratch", nargs="?")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--pets", type=int, default=1000000)
    parser.add_argument("--objects", type=int, default=200000)
    a = parser.parse_args()
    build = os.path.abspath(a.build)
    tool = os.path.join(build, "cli", "tbltool")
    maker = os.path.join(build, "bench", "make_bench_tables")
    window = os.path.join(build, "bench", "window_open_bench")
    searcher = os.path.join(build, "bench", "search_bench")
    scratch = a.scratch or tempfile.mkdtemp(prefix="tbl-bench-")
    big, small, work = (os.path.join(scratch, d) for d in ("big", "small", "work"))
    for d in (big, small, work):
        os.makedirs(d, exist_ok=True)

    print("tables in %s; load: %s" % (scratch, open("/proc/loadavg").read().split()[:3]))
    if not os.path.exists(os.path.join(big, "ObjectBase.tbl")):
        subprocess.run([maker, big, str(a.pets), str(a.objects)], check=True)
    subprocess.run([maker, small, "10", "10"], check=True)
    global MEASURE
    anchor_delete, MEASURE = os.path.join(work, "memmove_delete"), os.path.join(work, "measure")
    for program in (anchor_delete, MEASURE):
        subprocess.run(["cc", "-O2", "-o", program,
                        os.path.join(HERE, os.path.basename(program) + ".c")], check=True)
    pet, obj = os.path.join(big, "PetBase.tbl"), os.path.join(big, "ObjectBase.tbl")
    runs = a.runs
    ms = 1000.0  # the single-record rows are printed as CPU milliseconds

    print("%-36s %31s | %-27s %31s | %8s | %-24s | %s" %
          ("work", "figure", "anchor", "", "ratio", "goal", "peak memory"))
    # Reading the table, against dd of the same file.
    dd_wall, dd_cpu, _ = measure(["dd", "if=" + pet, "of=/dev/null", "bs=1M", "status=none"], runs,
                                 before=lambda: warm(pet))
    for label, argv, goal in (
            ("list 1M PetBase", [tool, "list", pet], 3),
            ("list --json 1M PetBase", [tool, "list", "--json", pet], 4),
            ("check 1M PetBase", [tool, "check", pet], 3)):
        wall, cpu, peak = measure(argv, runs, before=lambda: warm(pet))
        row(label, (cpu, wall), "dd bs=1M", (dd_cpu, dd_wall), "≤ %d× dd (CPU)" % goal, peak,
            ok=cpu <= goal * dd_cpu)

    # A folder's check with a rules file (a range, and 类型 as a reference
    # to the table's own IDs: the bench table's values all name one), against
    # dd of the same file.
    folder = os.path.join(work, "folder")
    os.makedirs(folder, exist_ok=True)
    linked = os.path.join(folder, "PetBase.tbl")
    if not os.path.exists(linked):
        os.link(pet, linked)
    with open(os.path.join(folder, "tbledit.rules.json"), "w", encoding="utf-8") as f:
        f.write('{"tables": {"PetBase": {"fields": {"等级": {"min": 0, "max": 1000000000},'
                ' "类型": {"ref": "PetBase"}}}}}')
    wall, cpu, peak = measure([tool, "check", folder], runs, before=lambda: warm(pet))
    row("check DIR (rules), 1M PetBase", (cpu, wall), "dd bs=1M", (dd_cpu, dd_wall),
        "≤ 3× dd (CPU), ≤ 32 B/rec", peak,
        ok=cpu <= 3 * dd_cpu and peak * 1024 <= 32 * 1000000)
    shutil.rmtree(folder)

    # Comparing two versions of the table that differ in 1% of their records,
    # against reading both files; memory per record of the two.
    other = os.path.join(work, "PetBase.tbl")
    with open(pet, "rb") as f:
        data = bytearray(f.read())
    count = int.from_bytes(data[0:4], "little")
    size = (len(data) - 4) // count
    for i in range(0, count, 100):
        at = 4 + i * size + 4
        data[at:at + 4] = (int.from_bytes(data[at:at + 4], "little") ^ 0x5A5A).to_bytes(4, "little")
    with open(other, "wb") as f:
        f.write(data)
    del data
    dd2_wall, dd2_cpu, _ = measure(["sh", "-c", "dd if=\"$0\" of=/dev/null bs=1M status=none && "
                                    "dd if=\"$1\" of=/dev/null bs=1M status=none", pet, other],
                                   runs, before=lambda: warm(pet, other))
    wall, cpu, peak = measure([tool, "diff", pet, other], runs, codes=(1,),
                              before=lambda: warm(pet, other))
    row("diff 1M PetBase, 1% changed", (cpu, wall), "dd of both files", (dd2_cpu, dd2_wall),
        "≤ 3× (CPU)", peak, ok=cpu <= 3 * dd2_cpu)
    per_record = peak * 1024.0 / count
    row("diff memory per record", per_record, "peak / records", per_record, "≤ 32 bytes", None,
        unit="B", ratio=1.0, ok=per_record <= 32)

    # Merging three versions: the table as BASE, the one above as OURS and
    # THEIRS with another 1% of the records changed in another field,
    # against reading the three files; memory per record of the merge.
    theirs_dir, merged_dir = os.path.join(work, "theirs"), os.path.join(work, "merged")
    for d in (theirs_dir, merged_dir):
        os.makedirs(d, exist_ok=True)
    theirs, merged = os.path.join(theirs_dir, "PetBase.tbl"), os.path.join(merged_dir, "PetBase.tbl")
    with open(pet, "rb") as f:
        data = bytearray(f.read())
    for i in range(50, count, 100):
        at = 4 + i * size + 8
        data[at:at + 4] = (int.from_bytes(data[at:at + 4], "little") ^ 0x3C3C).to_bytes(4, "little")
    with open(theirs, "wb") as f:
        f.write(data)
    del data
    # The two take turns, so that the machine's noise weighs on both alike.
    warm3 = lambda: warm(pet, other, theirs)
    t = take_turns((("dd", ["sh", "-c", "for f; do dd if=\"$f\" of=/dev/null bs=1M "
                                  "status=none || exit 1; done", "dd", pet, other, theirs], warm3),
                    ("merge", [tool, "merge", pet, other, theirs, "-o", merged], warm3)), runs)
    (dd3_wall, dd3_cpu, _), (wall, cpu, peak) = t["dd"], t["merge"]
    row("merge 1M PetBase, 1% on each side", (cpu, wall), "dd of the three files",
        (dd3_cpu, dd3_wall), "≤ 3× (CPU)", peak, ok=cpu <= 3 * dd3_cpu)
    per_record = peak * 1024.0 / count
    row("merge memory per record", per_record, "peak / records", per_record, "≤ 32 bytes", None,
        unit="B", ratio=1.0, ok=per_record <= 32)
    for path in (other, theirs, merged):
        os.remove(path)

    # Single-record commands: the last record of 1M records against 10 records, CPU time.
    def edits(table):
        n = int(subprocess.run([tool, "list", table], capture_output=True).stdout.count(b"\n"))
        last = str(n - 1)
        # delete removes the record that add has just appended.
        return (("show", [tool, "show", table, last]),
                ("set", [tool, "set", table, last, "等级=7"]),
                ("add", [tool, "add", table, "编号=%d" % (n + 1), "等级=7"]),
                ("delete", [tool, "delete", table, str(n)]))
    small_edits, big_edits = edits(os.path.join(small, "PetBase.tbl")), edits(pet)
    # These take milliseconds, so a few runs are at the mercy of the
    # machine's noise: many, small and large taking turns.
    quick_runs = 5 * runs
    for (label, small_argv), (_, big_argv) in zip(small_edits, big_edits):
        # add and delete of the last record take turns, so the tables keep their size.
        if label == "delete":
            continue
        if label == "add":
            # Each table's add and then its delete, the small and the big
            # table taking turns.
            t = take_turns((("s_add", small_argv, None), ("s_del", small_edits[3][1], None),
                            ("b_add", big_argv, None), ("b_del", big_edits[3][1], None)),
                           quick_runs)
            s_add, s_del, b_add, b_del = (t[n][1] for n in ("s_add", "s_del", "b_add", "b_del"))
            peak = max(t["b_add"][2], t["b_del"][2])
            row("add, 1M PetBase", b_add * ms, "add, 10 records", s_add * ms, "≤ 1.2× (CPU)",
                peak, ok=b_add <= 1.2 * s_add)
            row("delete last, 1M PetBase", b_del * ms, "delete last, 10 records", s_del * ms,
                "≤ 1.2× (CPU)", peak, ok=b_del <= 1.2 * s_del)
            continue
        t = take_turns((("small", small_argv, None), ("big", big_argv, None)), quick_runs)
        s_cpu, (_, b_cpu, peak) = t["small"][1], t["big"]
        row("%s last, 1M PetBase" % label, b_cpu * ms, label + " last, 10 records",
            s_cpu * ms, "≤ 1.2× (CPU)", peak, ok=b_cpu <= 1.2 * s_cpu)

    # The editor window, offscreen.
    if os.path.exists(window):
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        out = subprocess.run([window, os.path.join(small, "PetBase.tbl"), pet, "--opens",
                              str(max(5, 3 * runs))], capture_output=True, env=env, check=True)
        lines = [dict(zip(l.split()[0::2], l.split()[1::2]))
                 for l in out.stdout.decode().splitlines()]
        small_w, big_w = lines[0], lines[1]
        open10, open1m = float(small_w["open_ms"]), float(big_w["open_ms"])
        row("window open, 1M PetBase", open1m, "open, 10 records", open10, "≤ 1.2× (wall)",
            None, ok=open1m <= 1.2 * open10)
        per_row = ((float(big_w["heap_kib"]) - float(small_w["heap_kib"])) * 1024.0 /
                   (int(big_w["rows"]) - int(small_w["rows"])))
        row("window memory per row", per_row, "(heap 1M - heap 10) / rows", per_row,
            "≤ 8 bytes", None, unit="B", ratio=1.0, ok=per_row <= 8)
        row("window jump + redraw, 1M rows", float(big_w["scroll_ms"]), "(a screenful of rows)",
            float(big_w["scroll_ms"]), "smooth", None, ratio=1.0)

    # The grid on the same table: opened beside the form, sorted by a number
    # column, and a fill of that column over every record and its undo.
    gridder = os.path.join(build, "bench", "grid_bench")
    if os.path.exists(gridder):
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        out = subprocess.run([gridder, pet, "等级", "--opens", str(max(5, runs))],
                             capture_output=True, env=env, check=True)
        f = out.stdout.decode().split()
        g = dict(zip(f[0::2], map(float, f[1::2])))
        row("grid open, 1M PetBase", g["grid_open_ms"], "window open (form), 1M",
            g["list_open_ms"], "≤ 1.2× (wall)", None, ok=g["grid_open_ms"] <= 1.2 * g["list_open_ms"])
        row("grid sort by a number, 1M", g["sort_ms"], "grid open, 1M PetBase", g["grid_open_ms"],
            "≤ 1000 ms", None, ok=g["sort_ms"] <= 1000)
        row("grid memory per row, sorted", g["sorted_bytes_per_row"], "(heap after sort) / rows",
            g["sorted_bytes_per_row"], "≤ 8 bytes", None, unit="B", ratio=1.0,
            ok=g["sorted_bytes_per_row"] <= 8)
        row("grid fill one column, 1M", g["fill_ms"], "its undo", g["undo_ms"], "≤ 2000 ms each",
            g["fill_held_kib"], ok=g["fill_ms"] <= 2000 and g["undo_ms"] <= 2000 and
            g["fill_held_kib"] <= 64 * 1024)

    # The find bar's search, as the window steps it: the first screenful of
    # matches of a common text, against the scan of the whole table.
    out = subprocess.run([searcher, pet, str(runs), "77", "500000", "*99999"],
                         capture_output=True, check=True)
    found = {}
    for l in out.stdout.decode().splitlines():
        f = l.split()
        found[f[1]] = dict(zip(f[2::2], map(float, f[3::2])))
    common, exact, every = found["77"], found["500000"], found["*99999"]
    row("find \"77\": first matches, 1M PetBase", common["screen_ms"],
        "whole scan for \"77\"", common["full_ms"], "≤ 100 ms", None,
        ok=common["screen_ms"] <= 100)
    row("find ID 500000: whole scan", exact["full_ms"], "find \"77\": whole scan",
        common["full_ms"], "(in slices)", None)
    row("find in all fields: whole scan", every["full_ms"], "find \"77\": whole scan",
        common["full_ms"], "(in slices)", None)

    # A bulk update of one field of every record against an export of the
    # same table, the two taking turns on one copy (the update adds 1 to
    # every level, so every run changes every record).
    # A folder of its own, so that the copy keeps the name that says its table.
    os.makedirs(os.path.join(work, "update"), exist_ok=True)
    updated = os.path.join(work, "update", "PetBase.tbl")
    shutil.copyfile(pet, updated)
    pet_csv = os.path.join(work, "PetBase.csv")
    t = take_turns((("export", [tool, "export", updated, "-o", pet_csv], lambda: warm(updated)),
                    ("update", [tool, "update", updated, "等级+=1"], lambda: warm(updated))),
                   runs, turning=True)
    (pe_wall, pe_cpu, _), (up_wall, up_cpu, up_peak) = t["export"], t["update"]
    row("update one field, 1M PetBase", (up_cpu, up_wall), "export CSV, 1M PetBase",
        (pe_cpu, pe_wall), "≤ 2× (CPU), ≤ 64 MiB", up_peak,
        ok=up_cpu <= 2 * pe_cpu and up_peak <= 64 * 1024)
    os.remove(updated)
    os.remove(pet_csv)

    # Export against a plain Python script.
    csv_out, py_out = os.path.join(work, "ObjectBase.csv"), os.path.join(work, "anchor.csv")
    json_out = os.path.join(work, "ObjectBase.json")
    # The two take turns, so that the machine's drift over minutes falls on
    # both alike.
    exported = take_turns(
        (("python", [sys.executable, os.path.join(HERE, "export_anchor.py"), obj,
                     os.path.join(big, "ObjectBase.fields.json"), py_out, "2352"],
          lambda: warm(obj)),
         ("export", [tool, "export", obj, "-o", csv_out], lambda: warm(obj))), runs)
    (py_wall, py_cpu, py_peak), (ex_wall, ex_cpu, export_peak) = (
        exported[n] for n in ("python", "export"))
    row("export CSV, 200k ObjectBase", (ex_cpu, ex_wall), "Python struct+csv",
        (py_cpu, py_wall), "≥ 25× faster, ≤ 16 MiB", export_peak, ratio=py_cpu / ex_cpu,
        ok=py_cpu / ex_cpu >= 25 and export_peak <= 16 * 1024)
    print("%-36s (ratio: how many times faster; the script's peak: %.1f MiB)" %
          ("", py_peak / 1024))
    subprocess.run([tool, "export", obj, "-o", json_out], check=True)

    # Import of what export wrote, into a copy of the table.
    copy = os.path.join(work, "ObjectBase.tbl")
    def fresh():
        # The copy's own writing-back is flushed here, untimed, so that it
        # is not charged to the import measured next; and the copy is then
        # held as every file read here is. An import replaces it, and the
        # system frees its cached pages on the import's account: pages
        # left as the copying wrote them cost that 30-40 ms more in some
        # rounds than in others, which moved the CSV import's ratio to its
        # export between 1.3 and 2.3 on the same build.
        shutil.copyfile(obj, copy)
        os.sync()
        warm(copy)
    # What writing the new table alone costs the system: the bytes of the
    # table written and flushed by dd after the same preparation (no goal).
    # On a virtual machine that hands free memory back to its host, much of
    # it is the host supplying the new pages again, and it varies widely;
    # the three take turns, in a turning order, so that each sees the same
    # spells of it. The export the CSV import is held against takes its
    # turn among them too: the machine's speed drifts over minutes, and a
    # ratio of two figures taken minutes apart would carry that drift.
    blank = os.path.join(work, "written.bin")
    again = os.path.join(work, "again.csv")

    def fresh_blank():
        if os.path.exists(blank):
            os.remove(blank)
        fresh()
    takers = (("export", [tool, "export", obj, "-o", again], lambda: warm(obj)),
              ("csv", [tool, "import", copy, "--from", csv_out], lambda: fresh() or warm(csv_out)),
              ("dd", ["dd", "if=" + obj, "of=" + blank, "bs=4M", "conv=fsync", "status=none"],
               lambda: fresh_blank() or warm(obj)),
              ("json", [tool, "import", copy, "--from", json_out],
               lambda: fresh() or warm(json_out)))
    taken = take_turns(takers, runs, turning=True)
    os.remove(blank)
    os.remove(again)
    (et_wall, et_cpu, _), (ic_wall, ic_cpu, ic_peak), (dw_wall, dw_cpu, _), \
        (ij_wall, ij_cpu, ij_peak) = (taken[n] for n in ("export", "csv", "dd", "json"))
    row("import CSV, 200k ObjectBase", (ic_cpu, ic_wall), "export CSV, same rounds",
        (et_cpu, et_wall), "≤ 2× (CPU), ≤ 64 MiB", ic_peak,
        ok=ic_cpu <= 2 * et_cpu and ic_peak <= 64 * 1024)
    row("  (dd: the same bytes written+flushed)", (dw_cpu, dw_wall), "import CSV",
        (ic_cpu, ic_wall), "(reference)", None)
    row("import JSON, 200k ObjectBase", (ij_cpu, ij_wall), "import CSV", (ic_cpu, ic_wall),
        "≤ 2× (CPU), ≤ 64 MiB", ij_peak, ok=ij_cpu <= 2 * ic_cpu and ij_peak <= 64 * 1024)

    # Delete record 0 of the 470 MB table against a memmove in a mapping,
    # the two taking turns on one copy that is held before every run as
    # every file read here is: a mapping of pages left as the copying wrote
    # them made the memmove five times as slow (2.5 s against 0.5 s).
    fresh()
    heavy = max(1, runs // 2)
    deletes = take_turns((("memmove", [anchor_delete, copy, "2352", "0"], lambda: warm(copy)),
                          ("tool", [tool, "delete", copy, "0"], lambda: warm(copy))),
                         heavy, turning=True)
    (c_wall, c_cpu, _), (t_wall, t_cpu, t_peak) = deletes["memmove"], deletes["tool"]
    row("delete record 0, 470 MB ObjectBase", (t_cpu, t_wall), "C memmove+ftruncate+fsync",
        (c_cpu, c_wall), "≤ 1.3× (wall)", t_peak, ratio=t_wall / c_wall,
        ok=t_wall <= 1.3 * c_wall)

    # Undo of that delete through the editing session (the record goes back
    # to row 0, every later one moves up) beside the session's delete itself;
    # then the question about a used ID on the 1M table: the first, which
    # reads every ID once, and one about a free ID, answered from memory.
    undo_bench = os.path.join(build, "bench", "undo_delete_bench")
    if os.path.exists(undo_bench):
        def session_figures(table, source):
            runs_of = []
            for _ in range(heavy):
                shutil.copyfile(source, table)
                out = subprocess.run([undo_bench, table], capture_output=True, check=True)
                words = out.stdout.decode().split()
                runs_of.append(dict(zip(words[0::2], map(float, words[1::2]))))
            return {k: statistics.median(r[k] for r in runs_of) for k in runs_of[0]}
        o = session_figures(copy, obj)
        row("undo of delete record 0, 470 MB", o["undo_ms"], "delete record 0 (session)",
            o["delete_ms"], "≤ 1.3× (wall)", None, ok=o["undo_ms"] <= 1.3 * o["delete_ms"])
        p = session_figures(os.path.join(work, "PetBase.tbl"), pet)
        row("used-ID question, 1M PetBase", p["first_id_ms"], "next one (free ID)",
            p["free_id_ms"], "≤ 200 ms (first)", None, ok=p["first_id_ms"] <= 200)
    print("load at the end: %s" % open("/proc/loadavg").read().split()[:3])
    if not a.scratch:
        shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
