#!/usr/bin/env python3
"""The search's speed in the pages against the native build, on a busy machine.

    tools/web_speed.py [--native build/default] [--web build/web] [--rounds 5]
                       [--threads 1] [--taskset CPUS]

Runs the bench's fast search (`kivo-bench --search fast --max-depth 1`: the
level-9 positions of TALMIRO and ZORVIK) natively and under Node by turns,
ROUNDS times each, and keeps every position's shortest time: on a shared
machine the shortest of several runs is the one least disturbed. Prints per
program the median of those times, native and web, and their ratio (web speed
as a fraction of native, 1.0 = as fast), then the ratio over the sums of all
positions. Both must search the same nodes (a difference is an error) unless
--web-hash-mb gives the web bench a table of another size.
On one thread it also compares the processor time of each round's two runs,
each less that of a run without the level-9 positions (the start, the table,
Node compiling the program), and prints the median ratio of the rounds: a
busy machine stretches wall-clock times far more than processor times. --threads runs both on N threads (the web bench as built by the web preset's
threaded variant, build/web/threads); --taskset runs both on those CPUs.
"""
import argparse
import os
import re
import resource
import statistics
import subprocess
import sys

ROW = re.compile(r'^(talmiro|zorvik)\s+(\S+)\s+9\s+\S+\s+-?\d+\s+-\s+-\s+(\d+)\s+([\d.]+)')


def run(command):
    """The level-9 rows of a bench run and the processor time (user and
    system) the run took."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    rows = {}
    for line in out.splitlines():
        m = ROW.match(line)
        if m:
            rows[(m.group(1), m.group(2))] = (int(m.group(3)), float(m.group(4)))
    return rows, after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime


def main():
    p = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    p.add_argument('--native', default='build/default')
    p.add_argument('--web', default='build/web')
    p.add_argument('--rounds', type=int, default=5)
    p.add_argument('--threads', type=int, default=1)
    p.add_argument('--taskset')
    p.add_argument('--web-hash-mb', type=int, help="the web bench's table size (default: the same as native's)")
    a = p.parse_args()
    args = ['--search', 'fast', '--max-depth', '1', '--threads', str(a.threads)]
    web_dir = a.web if a.threads == 1 else os.path.join(a.web, 'threads')
    prefix = ['taskset', '-c', a.taskset] if a.taskset else []
    web_args = args + (['--hash-mb', str(a.web_hash_mb)] if a.web_hash_mb is not None else [])
    commands = {
        'native': prefix + [os.path.join(a.native, 'tools', 'kivo-bench')] + args,
        'web': prefix + ['node', '--no-experimental-fetch', os.path.join(web_dir, 'tools', 'kivo-bench.js')] + web_args,
    }
    best = {'native': {}, 'web': {}}
    ratios = []  # a round's processor-time ratio, native over web
    for _ in range(a.rounds):
        cpu = {}
        for side, command in commands.items():
            rows, seconds = run(command)
            if not rows:
                sys.exit(f'web_speed: no level-9 rows from {" ".join(command)}')
            for key, (nodes, s) in rows.items():
                seen = best[side].get(key)
                best[side][key] = (nodes, min(s, seen[1]) if seen else s)
            if a.threads == 1:
                cpu[side] = seconds - run(command + ['--no-level9'])[1]
        if cpu:
            ratios.append(cpu['native'] / cpu['web'])
    for key, (nodes, _) in best['native'].items():
        if a.web_hash_mb is None and best['web'].get(key, (None,))[0] != nodes:
            sys.exit(f'web_speed: {key[0]} {key[1]}: native searched {nodes} nodes, web {best["web"].get(key)}')
    load = os.getloadavg()[0]
    print(f'{a.rounds} rounds, {a.threads} thread{"s" if a.threads > 1 else ""}, load {load:.1f} on {os.cpu_count()} cores'
          + (f', CPUs {a.taskset}' if a.taskset else '')
          + (f', web table {a.web_hash_mb} MB' if a.web_hash_mb is not None else ''))
    for program in ('talmiro', 'zorvik'):
        n = statistics.median(s for (prog, _), (_, s) in best['native'].items() if prog == program)
        w = statistics.median(s for (prog, _), (_, s) in best['web'].items() if prog == program)
        print(f'{program} depth 9 median: native {n:.3f} s, web {w:.3f} s, web speed {n / w:.2f}x native')
    n = sum(s for _, s in best['native'].values())
    w = sum(s for _, s in best['web'].values())
    print(f'all level-9 positions: native {n:.3f} s, web {w:.3f} s, web speed {n / w:.2f}x native')
    if ratios:
        print(f'processor time of the level-9 searches: web speed {statistics.median(ratios):.2f}x native '
              f'(median of the rounds; {min(ratios):.2f} to {max(ratios):.2f})')


if __name__ == '__main__':
    main()
