"""An Xvfb of our own, on the first free display number, for the window tests and the benchmarks."""

import os
import select
import subprocess
import time


class DisplayError(RuntimeError):
    """Xvfb did not come up."""


class VirtualDisplay:
    """Starts Xvfb on entry and ends it on exit; `display` is its name (":N"), `proc` its process."""

    def __init__(self, screen="1920x1200x24", start_timeout_s=15.0, stop_grace_s=5.0):
        self.screen = screen
        self.start_timeout_s = start_timeout_s
        self.stop_grace_s = stop_grace_s
        self.proc = None
        self.display = None

    def __enter__(self):
        read_end, write_end = os.pipe()
        try:
            self.proc = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen, "-nolisten", "tcp",
                 "-noreset"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL, start_new_session=True)
            os.close(write_end)
            write_end = -1
            number = b""
            deadline = time.monotonic() + self.start_timeout_s
            while not number.endswith(b"\n"):
                remaining = deadline - time.monotonic()
                if remaining <= 0 or not select.select([read_end], [], [], remaining)[0]:
                    raise DisplayError(f"Xvfb did not report its display within {self.start_timeout_s:g} s")
                chunk = os.read(read_end, 16)
                if not chunk:
                    raise DisplayError("Xvfb ended before it reported its display")
                number += chunk
            self.display = ":" + number.decode().strip()
            return self
        except BaseException:
            self.__exit__(None, None, None)
            raise
        finally:
            os.close(read_end)
            if write_end >= 0:
                os.close(write_end)

    def __exit__(self, *exc):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=self.stop_grace_s)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
