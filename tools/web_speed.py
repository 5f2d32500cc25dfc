#!/usr/bin/env python3
"""The search's speed in the pages against the native build, on a busy machine.

    tools/web_speed.py [--native build/default] [--web build/web]... [--rounds 5]
                       [--page [TOOLS]]... [--warm | --warm-up] [--threads 1] [--taskset CPUS] [--hash-mb N] [--web-hash-mb N]

Runs the bench's fast search (`kivo-bench --search fast --max-depth 1`: the
level-9 positions of TALMIRO and ZORVIK) natively and under Node by turns,
ROUNDS times each, and keeps every position's shortest time: on a shared
machine the shortest of several runs is the one least disturbed. Prints per
program the median of those times, native and web, and their ratio (web speed
as a fraction of native, 1.0 = as fast), then the ratio over the sums of all
positions. On one thread both must search the same nodes (a difference is
an error) unless --web-hash-mb gives the web benches a table of another size
(--hash-mb sets every bench's); on several, the helpers' share of the work,
and so the count, varies from run to run. --web may be given
several times (builds with other flags, say): each round runs each of them,
so they meet the same load. --page adds the bench in headless Chromium, in
an isolated page's worker (tests/web/page-bench.js: the threaded build, as
the threaded pages run it); --page TOOLS runs the page bench of another
build's threads/tools folder (or a copy of one), and may be given several
times too. --warm times the page benches' second run on one compiled
module (the first search after a page loads waits for the optimizing
compiler; see tests/web/page-bench.js); --warm-up times them after a short
first run on the module instead, as the pages warm the search up while they
wait for the player's first key. --threads runs all on N threads (a web build's
threaded variant is its threads/ folder: --web build/web/threads);
--taskset runs them on those CPUs.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys

ROW = re.compile(r'^(talmiro|zorvik)\s+(\S+)\s+9\s+\S+\s+-?\d+\s+-\s+-\s+(\d+)\s+([\d.]+)')


def run(command, env=None):
    """The level-9 rows of a bench run: (program, position) -> (nodes, seconds)."""
    out = subprocess.run(command, check=True, capture_output=True, text=True, env=env).stdout
    rows = {}
    for line in out.splitlines():
        m = ROW.match(line)
        if m:
            rows[(m.group(1), m.group(2))] = (int(m.group(3)), float(m.group(4)))
    if not rows:
        sys.exit(f'web_speed: no level-9 rows from {" ".join(command)}')
    return rows


def main():
    p = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    p.add_argument('--native', default='build/default')
    p.add_argument('--web', action='append')
    p.add_argument('--page', action='append', nargs='?', const='', metavar='TOOLS')
    p.add_argument('--warm', action='store_true', help="time the page benches' second run on one compiled module")
    p.add_argument('--warm-up', action='store_true', help='time the page benches after a short warm-up run')
    p.add_argument('--rounds', type=int, default=5)
    p.add_argument('--threads', type=int, default=1)
    p.add_argument('--taskset')
    p.add_argument('--hash-mb', type=int, help='the table size of every bench (default: the bench\'s)')
    p.add_argument('--web-hash-mb', type=int, help="the web benches' table size (default: the same as native's)")
    a = p.parse_args()
    webs = a.web or ([] if a.page else ['build/web'])
    args = ['--search', 'fast', '--max-depth', '1', '--threads', str(a.threads)]
    if a.hash_mb is not None:
        args += ['--hash-mb', str(a.hash_mb)]
    web_args = args + (['--hash-mb', str(a.web_hash_mb)] if a.web_hash_mb is not None else [])
    prefix = ['taskset', '-c', a.taskset] if a.taskset else []
    commands = {'native': prefix + [os.path.join(a.native, 'tools', 'kivo-bench')] + args}
    for web in webs:
        commands[web] = prefix + ['node', '--no-experimental-fetch', os.path.join(web, 'tools', 'kivo-bench.js')] + web_args
    here = os.path.dirname(os.path.abspath(__file__))
    envs = {}
    for tools in a.page or []:
        side = 'page' + (' (warm)' if a.warm else ' (warmed up)' if a.warm_up else '') + (f' {tools}' if tools else '')
        webs.append(side)
        commands[side] = (prefix + ['node', os.path.join(here, '..', 'tests', 'web', 'page-bench.js')] + web_args +
                          (['--warm'] if a.warm else ['--warm-up'] if a.warm_up else []))
        if tools:
            envs[side] = dict(os.environ, KIVO_PAGE_BENCH_DIR=os.path.abspath(tools))
    best = {side: {} for side in commands}
    loads = []
    for _ in range(a.rounds):
        loads.append(os.getloadavg()[0])
        for side, command in commands.items():
            for key, (nodes, seconds) in run(command, envs.get(side)).items():
                seen = best[side].get(key)
                best[side][key] = (nodes, min(seconds, seen[1]) if seen else seconds)
    native = best['native']
    print(f'{a.rounds} rounds, {a.threads} thread{"s" if a.threads > 1 else ""}, load {min(loads):.1f} to '
          f'{max(loads):.1f} on {os.cpu_count()} cores' + (f', CPUs {a.taskset}' if a.taskset else '')
          + (f', web table {a.web_hash_mb} MB' if a.web_hash_mb is not None else ''))
    for web in webs:
        for key, (nodes, _) in native.items():
            if a.web_hash_mb is None and a.threads == 1 and best[web].get(key, (None,))[0] != nodes:
                sys.exit(f'web_speed: {key[0]} {key[1]}: native searched {nodes} nodes, {web} {best[web].get(key)}')
        print(f'{web}:')
        for program in ('talmiro', 'zorvik'):
            n = statistics.median(s for (prog, _), (_, s) in native.items() if prog == program)
            w = statistics.median(s for (prog, _), (_, s) in best[web].items() if prog == program)
            print(f'  {program} depth 9 median: native {n:.3f} s, web {w:.3f} s, web speed {n / w:.2f}x native')
        n = sum(s for _, s in native.values())
        w = sum(s for _, s in best[web].values())
        print(f'  all level-9 positions: native {n:.3f} s, web {w:.3f} s, web speed {n / w:.2f}x native')


if __name__ == '__main__':
    main()
