"""What the tool tests share: a tally of failed checks that shows the
command's exit status and output when a check on it fails."""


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
