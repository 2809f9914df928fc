"""What the tool tests share: a tally of failed checks that shows the
command's exit status and output when a check on it fails, and the running
of the case a test names."""

import os
import sys
import tempfile


class Checks:
    def __init__(self):
        self.failed = 0

    def check(self, condition, what, result=None):
        if condition:
            return
        self.failed += 1
        print("FAILED: " + what)
        if result is not None:
            print("  exit %d\n  stdout: %s\n  stderr: %s" % (result.returncode, result.stdout[-2000:],
                                                             result.stderr[-2000:]))


def run_case(cases, checks):
    """Runs the case that the command line names (TOOL DATA CASE) in a folder
    of its own and prints its verdict; the exit status for the test."""
    tool, data, case = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    with tempfile.TemporaryDirectory() as work:
        cases[case](tool, work, data, checks)
    print("%s: %s" % (case, "failed" if checks.failed else "passed"))
    return 1 if checks.failed else 0


def run_named_case(cases, checks):
    """Runs the case named second on the command line (TOOL CASE [DATA...]) in
    a folder of its own, with the data paths after the folder, and prints its
    verdict; the exit status for the test."""
    tool, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    data = [os.path.abspath(a) for a in sys.argv[3:]]
    with tempfile.TemporaryDirectory() as work:
        cases[case](tool, work, checks, *data)
    print("%s: %s" % (case, "failed" if checks.failed else "passed"))
    return 1 if checks.failed else 0
