#!/usr/bin/env python3
"""Fuzzes every libFuzzer target of a fuzz build for a bounded time.

Usage: fuzz-timed.py BUILD_DIR SECONDS

The targets and their corpus folders are those of the ctest corpus replays
(label "fuzz"): each replay command "<target> -runs=0 <corpus>" becomes
"<target> -max_total_time=SECONDS <corpus>", run one at a time. libFuzzer
adds what it finds to the corpus folder; crashes go to
BUILD_DIR/fuzz-artifacts/<target>/. Exits non-zero when a target failed.
"""
import json
import os
import subprocess
import sys


def replay_commands(build_dir):
    out = subprocess.run(["ctest", "--test-dir", build_dir, "-L", "fuzz",
                          "--show-only=json-v1"], check=True, capture_output=True, text=True)
    for test in json.loads(out.stdout).get("tests", []):
        command = test.get("command") or []
        if "-runs=0" in command:
            env = {}
            for prop in test.get("properties", []):
                if prop.get("name") == "ENVIRONMENT":
                    env.update(v.split("=", 1) for v in prop.get("value", []))
            yield test["name"], command, env


def main():
    build_dir, seconds = sys.argv[1], int(sys.argv[2])
    failed = []
    for name, command, env in replay_commands(build_dir):
        target = os.path.basename(command[0])
        artifacts = os.path.join(os.path.abspath(build_dir), "fuzz-artifacts", target)
        os.makedirs(artifacts, exist_ok=True)
        run = [command[0], f"-max_total_time={seconds}", "-print_final_stats=1",
               f"-artifact_prefix={artifacts}/"] + [a for a in command[1:] if a != "-runs=0"]
        print(f"== {target}: {seconds} s", flush=True)
        result = subprocess.run(run, env={**os.environ, **env})
        if result.returncode != 0:
            failed.append(target)
    if failed:
        print("fuzzing failed: " + ", ".join(failed), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
