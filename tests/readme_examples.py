#!/usr/bin/env python3
"""Runs the README's quick examples as a reader of a fresh checkout runs them.

Every command of the README's ```sh blocks is either run here, from the top of
a copy of the repository's files, exactly as the README writes it, or is named
in LONG_OR_TEMPLATE with why it is not (a run of minutes, a placeholder for the
reader's own files, or an example another test runs). A command that is in
neither list fails the test, so a new example is never passed over unseen; a
quick example that the README no longer has fails it too.

The copy has no build of its own: a stand-in for `cmake` on the PATH "builds"
a target by copying it from the build under test, so the copy holds after a
script's build exactly what that build asked for, as a fresh checkout would.

Usage: readme_examples.py REPOSITORY BUILD_DIR WORK_DIR
"""

import os
import re
import shutil
import stat
import subprocess
import sys

# Run, in the README's order. Each pattern must match at least one command.
QUICK = [
    r"\./run\.sh",
    r"printf 'uci\\nisready\\nquit\\n' \| \./run\.sh",
    r"mkdir -p build/native/Training/pgn",
    r"cp tests/training/match_games\.pgn build/native/Training/pgn/\S+",
    r"(\(cd build/native && \./|build/native/)velkin-tool position-set [^;&|]+\)?",
]

# What a run example's output must hold, as README says it (pattern, text).
SAYS = [
    (r"printf 'uci\\nisready\\nquit\\n' \| \./run\.sh", "uciok"),
    (r"printf 'uci\\nisready\\nquit\\n' \| \./run\.sh", "readyok"),
    (r"(\(cd build/native && \./|build/native/)velkin-tool position-set [^;&|]+\)?",
     "Saved 6 positions to Training/epd/velkin-fcp.epd"),
]

# Not run here, with the reason.
LONG_OR_TEMPLATE = [
    (r"\./run\.sh gui", "needs an X display and the Windows build"),
    (r"\./test\.sh", "builds and tests everything"),
    (r"cmake .*|ctest .*", "a whole build by hand"),
    (r"tools/make_nets\.sh.*|mkdir -p DIR .*make_nets\.sh.*|tail DIR/.*", "the nets' pipeline: hours"),
    (r"bench/.*", "a measurement of minutes"),
    (r"tools/make_book_games\.sh.*", "games of 45 minutes"),
    (r"build/native/velkin-tool book-build .*/tmp/book-games\.pgn", "reads the games of make_book_games.sh"),
    (r"build/native/velkin-tool bitbase-(generate|verify|consistency) .*", "solves or checks endings for minutes"),
    (r"tests/(sanitize|tsan)\.sh", "a sanitizer build and its whole test suite"),
    (r"build/native/velkin-tool (score-epd|make-set) .*", "a template: IN.epd, OUT.epd, DIR are the reader's"),
    (r"trainer=.*|build/native/velkin-tool (export-training|net-eval|save-binary) DIR .*|\(cd DIR/.*",
     "run by Trainer.ReadmeExampleRunsWithItsFolderAnywhere with DIR filled in"),
]

CMAKE_STAND_IN = r'''#!/usr/bin/env python3
# Stands in for cmake: a configure makes the build folder with the data files
# the real configure copies there; a build copies the targets it is asked for
# (all programs without --target) from the build under test.
import os, shutil, sys
real = os.environ["README_EXAMPLES_REAL_BUILD"]
args = sys.argv[1:]
def copy(name, folder):
    source = os.path.join(real, name)
    if not os.path.exists(source):
        sys.exit("stand-in cmake: the build under test has no " + name)
    target = os.path.join(folder, name)
    if os.path.isdir(source):
        shutil.copytree(source, target, dirs_exist_ok=True)
    else:
        shutil.copy2(source, target)
if "--build" in args:
    folder = args[args.index("--build") + 1]
    targets = args[args.index("--target") + 1:] if "--target" in args else ["velkin", "velkin-tool"]
    for target in targets:
        copy(target, folder)
    sys.exit(0)
source, folder = args[args.index("-S") + 1], args[args.index("-B") + 1]
os.makedirs(folder, exist_ok=True)
with open(os.path.join(folder, "CMakeCache.txt"), "w") as cache:
    cache.write("CMAKE_HOME_DIRECTORY:INTERNAL=" + source + "\n")
for name in ("NeuralNets.nwt", "TestBook.obk", "EndgameBitbases.egb", "Training"):
    if os.path.exists(os.path.join(real, name)):
        copy(name, folder)
'''


def readme_commands(readme):
    """The commands of the README's sh blocks, continued lines joined, comments kept."""
    commands, in_block, pending = [], False, ""
    for line in open(readme, encoding="utf-8"):
        line = line.rstrip("\n")
        if not in_block:
            in_block = line.strip() == "```sh"
            continue
        if line.strip() == "```":
            in_block = False
            continue
        pending += line.strip()
        if pending.endswith("\\"):
            pending = pending[:-1] + " "
            continue
        if pending and not pending.startswith("#"):
            commands.append(pending)
        pending = ""
    return commands


def without_comment(command):
    # The examples' comments follow two blanks or more; no command has " #" inside a quote.
    return re.split(r"\s+#\s", command, maxsplit=1)[0].strip()


def classify(commands):
    """(quick commands in order, failures)."""
    quick, failures, seen = [], [], set()
    for command in commands:
        bare = without_comment(command)
        matched = [p for p in QUICK if re.fullmatch(p, bare)]
        if matched:
            quick.append(command)
            seen.update(matched)
        elif not any(re.fullmatch(p, bare) for p, _ in LONG_OR_TEMPLATE):
            failures.append("a README example this test does not know (run it here or say why not): " + command)
    for pattern in QUICK:
        if pattern not in seen:
            failures.append("the README no longer has a quick example matching: " + pattern)
    return quick, failures


def repository_files(repository):
    """The files a clone would hold (and new ones not ignored); None without git."""
    try:
        listed = subprocess.run(["git", "-C", repository, "ls-files", "-z", "--cached", "--others",
                                 "--exclude-standard"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return None
    return [name for name in listed.decode().split("\0") if name]


def fresh_checkout(repository, work):
    """A copy of the repository's files without any build, beside a link to the shared test data."""
    checkout = os.path.join(work, "checkout")
    files = repository_files(repository)
    if files is None:
        shutil.copytree(repository, checkout, symlinks=True,
                        ignore=shutil.ignore_patterns(".git", "build", "__pycache__"))
    else:
        for name in files:
            source = os.path.join(repository, name)
            if not os.path.lexists(source):
                continue  # deleted in the working tree, not yet in git
            target = os.path.join(checkout, name)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copy2(source, target, follow_symlinks=False)
    shared = os.path.join(os.path.dirname(os.path.abspath(repository)), "shared")
    if os.path.isdir(shared):
        os.symlink(shared, os.path.join(work, "shared"))
    return checkout


def stand_in_cmake(work):
    folder = os.path.join(work, "bin")
    os.makedirs(folder)
    path = os.path.join(folder, "cmake")
    with open(path, "w") as script:
        script.write(CMAKE_STAND_IN)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
    return folder


def run_example(command, checkout, env):
    print("$ " + command, flush=True)
    try:
        done = subprocess.run(["bash", "-e", "-o", "pipefail", "-c", command], cwd=checkout, env=env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              text=True, timeout=120)
    except subprocess.TimeoutExpired:
        return "did not end within 120 s"
    print(done.stdout, end="", flush=True)
    if done.returncode != 0:
        return "exit status %d" % done.returncode
    bare = without_comment(command)
    for pattern, text in SAYS:
        if re.fullmatch(pattern, bare) and text not in done.stdout:
            return "its output lacks \"%s\"" % text
    return None


def main():
    repository, build, work = (os.path.abspath(a) for a in sys.argv[1:4])
    quick, failures = classify(readme_commands(os.path.join(repository, "README.md")))
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    checkout = fresh_checkout(repository, work)
    env = dict(os.environ, README_EXAMPLES_REAL_BUILD=build,
               PATH=stand_in_cmake(work) + os.pathsep + os.environ.get("PATH", ""))
    for command in quick:
        failure = run_example(command, checkout, env)
        if failure:
            failures.append("the README example failed (%s): %s" % (failure, command))
    # A checkout that has moved finds its build made for the old folder: the
    # scripts start it afresh, and the examples must work there again.
    moved = os.path.join(work, "moved")
    os.rename(checkout, moved)
    for command in quick:
        failure = run_example(command, moved, env)
        if failure:
            failures.append("the README example failed in a moved checkout (%s): %s" % (failure, command))
    for failure in failures:
        print("FAIL: " + failure, flush=True)
    print("%d examples run twice, %d failures" % (len(quick), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
