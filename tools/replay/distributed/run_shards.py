#!/usr/bin/env python3
"""Runs a tarnvex-replay sweep in parts on a Dask cluster and merges them.

Each part is one task: a worker runs `tarnvex-replay SWEEP... --shard K/N
--json PART` (an argument list, never a shell) and hands the part back as
bytes, so the workers need the tool and the input files at the same paths
but no shared folder for the results. The parts are then merged here with
`tarnvex-replay merge`, which prints exactly what one process would.

    run_shards.py --parts 8 --workers 4 -- prices.csv -s s.toml -o o.csv --sweep ...
    run_shards.py --parts 64 --scheduler tcp://10.0.0.5:8786 --tool /opt/bin/tarnvex-replay \\
        --csv ranking.csv -- /data/prices.csv -s /data/s.toml -o /data/o.csv --sweep ...

Without --scheduler a LocalCluster of --workers processes is started on the
loopback interface only. The exit status is merge's, or the first failed
part's.
"""

import argparse
import logging
import os
import socket
import subprocess
import sys
import tempfile


def worker_name():
    """The address of the Dask worker running the task (its host when there is none)."""
    try:
        from distributed import get_worker
        return get_worker().address
    except (ImportError, ValueError):
        return socket.gethostname()


def run_part(tool, arguments, part, parts, folder):
    """On a worker: replays one part and returns (status, stderr, part bytes, worker)."""
    with tempfile.TemporaryDirectory(prefix="tarnvex-part-") as scratch:
        path = os.path.join(scratch, "part.json")
        command = [tool, *arguments, "--shard", f"{part}/{parts}", "--json", path, "--no-progress"]
        cwd = folder if os.path.isdir(folder) else None
        done = subprocess.run(command, cwd=cwd, capture_output=True, check=False)
        data = b""
        if done.returncode == 0:
            with open(path, "rb") as stream:
                data = stream.read()
        return done.returncode, done.stderr.decode(errors="replace"), data, worker_name()


def parse_arguments(argv):
    parser = argparse.ArgumentParser(
        description="Run a tarnvex-replay sweep in parts on a Dask cluster and merge the parts.",
        epilog="Everything after -- is the sweep, as tarnvex-replay takes it (without --shard, "
        "--json or --csv). Give the files with absolute paths when the workers run elsewhere.")
    parser.add_argument("--parts", type=int, required=True, help="how many parts (tasks)")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--scheduler", help="address of a running Dask scheduler, e.g. "
                       "tcp://10.0.0.5:8786")
    where.add_argument("--workers", type=int, default=2,
                       help="without --scheduler: worker processes of a local cluster (2)")
    parser.add_argument("--tool", default="tarnvex-replay",
                        help="the tool as the workers find it (default: on their PATH)")
    parser.add_argument("--merge-tool", help="the tool that merges here (default: --tool)")
    parser.add_argument("--keep", help="keep the parts in this folder")
    parser.add_argument("--top", help="rows of the ranked table to print")
    parser.add_argument("--csv", help="write the ranked table as CSV to FILE")
    parser.add_argument("--json", help="write the ranked table as JSON to FILE")
    parser.add_argument("sweep", nargs=argparse.REMAINDER, help="-- then the sweep's arguments")
    options = parser.parse_args(argv)
    if options.sweep[:1] == ["--"]:
        options.sweep = options.sweep[1:]
    if not options.sweep:
        parser.error("give the sweep after --")
    if options.parts < 1:
        parser.error("--parts must be 1 or more")
    if options.scheduler is None and options.workers < 1:
        parser.error("--workers must be 1 or more")
    return options


def connect(options):
    """A client of the given scheduler, or of a local cluster on loopback."""
    from distributed import Client, LocalCluster
    if options.scheduler:
        return Client(options.scheduler), None
    cluster = LocalCluster(n_workers=options.workers, threads_per_worker=1, processes=True,
                           host="127.0.0.1", dashboard_address=None,
                           silence_logs=logging.ERROR)
    return Client(cluster), cluster


def main(argv):
    options = parse_arguments(argv)
    client, cluster = connect(options)
    try:
        futures = [
            client.submit(run_part, options.tool, options.sweep, part, options.parts, os.getcwd(),
                          key=f"tarnvex-replay-part-{part}-of-{options.parts}", pure=False)
            for part in range(1, options.parts + 1)
        ]
        results = client.gather(futures)
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    for part, (status, errors, _, worker) in enumerate(results, start=1):
        if status != 0:
            sys.stderr.write(f"part {part} of {options.parts} failed on {worker}:\n{errors}")
            return status
    workers = sorted({worker for _, _, _, worker in results})
    sys.stderr.write(f"{options.parts} parts replayed on {len(workers)} "
                     f"worker{'s' if len(workers) > 1 else ''}: {', '.join(workers)}\n")
    folder = options.keep or tempfile.mkdtemp(prefix="tarnvex-parts-")
    os.makedirs(folder, exist_ok=True)
    files = []
    for part, (_, _, data, _) in enumerate(results, start=1):
        path = os.path.join(folder, f"part-{part}-of-{options.parts}.json")
        with open(path, "wb") as stream:
            stream.write(data)
        files.append(path)
    command = [options.merge_tool or options.tool, "merge", *files]
    for flag in ("top", "csv", "json"):
        if getattr(options, flag) is not None:
            command += [f"--{flag}", getattr(options, flag)]
    try:
        return subprocess.run(command, check=False).returncode
    finally:
        if not options.keep:
            for path in files:
                os.remove(path)
            os.rmdir(folder)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
