"""What the long player runs of bench/soak and bench/crash-loop share: the bundled station served
on 127.0.0.1 in its report mode (so a script learns every song the page starts and every click it
receives), the player under an X server of its own, the mouse, and readings from /proc and the X
server. The /proc and Xlib helpers are those of bench/whole-process."""

import ctypes
import http.server
import importlib.machinery
import importlib.util
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time
import urllib.parse

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def _load_whole_process():
    path = os.path.join(ROOT, "bench", "whole-process")
    loader = importlib.machinery.SourceFileLoader("whole_process", path)
    spec = importlib.util.spec_from_loader("whole_process", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


whole = _load_whole_process()
tree, rollup, start_xvfb, stop, mib = (whole.tree, whole.rollup, whole.start_xvfb, whole.stop,
                                       whole.mib)

# Client-area places of the player's 1200 x 610 window at (50, 50) with its 6-pixel shadow ring
# (as tests/e2e/PlayerLayout.h has them).
CLIENT_X, CLIENT_Y = 56, 56
SWITCH_STRIP = (1073 + 57, 150 + 137)
# The switch strip's rectangle (x, y, width, height) where it stands with the panel closed, and
# with the panel open (the strip slides with the panel to the window's left edge).
CLOSED_STRIP = (1073, 150, 115, 275)
OPEN_STRIP = (0, 150, 115, 275)
RESTING_PLACE = (120, 520)
# The close button in the caption, which no panel covers, and a corner pixel of it that its
# hover look turns from dark blue to red.
CLOSE_BUTTON = (1172, 11)
CLOSE_BUTTON_CORNER = (1158, 2)


def looks_hovered(pixel):
    red, green, _ = pixel
    return red > 150 and red - green > 80
# The first two rows of the open panel's channel grid, unscrolled: name, column, row.
CHANNELS = [("热歌", 0, 0), ("经典老歌", 1, 0), ("流行", 2, 0), ("快乐旋律", 3, 0), ("华语", 4, 0),
            ("私人频道", 5, 0), ("KTV金曲", 0, 1), ("80后", 1, 1), ("DJ舞曲", 2, 1),
            ("舒缓节奏", 3, 1), ("欧美", 4, 1), ("红心频道", 5, 1)]


def channel_button(column, row):
    return (115 + 20 + 170 * column + 70, 60 + 185 + 55 * row + 20)


class Screen(whole.Screen):
    """Reads the root window's pixels: single ones, and rectangles to compare with each other."""

    def look(self, x, y, width, height):
        """The rectangle's pixels as the server shows them: 4 bytes each, row after row."""
        image = self.x.XGetImage(self.display, self.root, x, y, width, height, 0xFFFFFFFF, 2)
        if not image:
            return b""
        contents = image.contents
        data = ctypes.string_at(contents.data, contents.bytes_per_line * height)
        rows = b"".join(data[row * contents.bytes_per_line:][:width * 4] for row in range(height))
        self.x.XFree(contents.data)
        self.x.XFree(image)
        return rows


def same_look(a, b, tolerance=12, share=0.005):
    """Whether two looks of one rectangle show the same picture: at most `share` of their pixels
    differ, by more than `tolerance` in a colour channel (glyph edges blend a little differently
    from one frame to the next)."""
    if not a or len(a) != len(b):
        return False
    differing = sum(1 for i in range(0, len(a), 4)
                    if max(abs(a[i] - b[i]), abs(a[i + 1] - b[i + 1]), abs(a[i + 2] - b[i + 2]))
                    > tolerance)
    return differing <= share * (len(a) // 4)


def read_cmdline(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read()
    except OSError:
        return b""


class Station:
    """The station on 127.0.0.1, keeping the reports its page sends, oldest first."""

    def __init__(self):
        self.reports = []
        self.loads = 0
        self.changed = threading.Condition()
        station = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=os.path.join(ROOT, "station"), **kwargs)

            def do_GET(self):
                url = urllib.parse.urlsplit(self.path)
                if url.path.endswith("/report"):
                    fields = dict(urllib.parse.parse_qsl(url.query))
                    fields["at"] = time.monotonic()
                    with station.changed:
                        station.reports.append(fields)
                        station.changed.notify_all()
                    self.send_response(204)
                    self.end_headers()
                    return
                if url.path == "/index.html":
                    with station.changed:
                        station.loads += 1
                super().do_GET()

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def address(self, modes):
        return f"http://127.0.0.1:{self.server.server_address[1]}/index.html?report=1&{modes}"

    def songs(self):
        with self.changed:
            return sum(1 for r in self.reports if r.get("event") == "song")

    def page_loads(self):
        """How many loads of the page sent reports (a reload may come from the browser's cache,
        so the requests for the page do not count them all)."""
        with self.changed:
            return len({r.get("load") for r in self.reports if r.get("load")})

    def wait(self, condition, limit):
        """Waits until condition(reports) holds; returns whether it did within the limit."""
        deadline = time.monotonic() + limit
        with self.changed:
            while not condition(self.reports):
                left = deadline - time.monotonic()
                if left <= 0:
                    return False
                self.changed.wait(left)
            return True

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def folder_bytes(path):
    """The bytes of the files below the folder (links not followed); 0 when it is missing."""
    total = 0
    for folder, _, files in os.walk(path):
        for name in files:
            try:
                total += os.lstat(os.path.join(folder, name)).st_size
            except OSError:
                pass
    return total


class Player:
    """The built player on its own Xvfb, pointed at a page. Its lasting browser profile and cache
    are in data and cache folders of the bench's own, removed when it closes: a bench run never
    touches the user's."""

    def __init__(self, build, page, env_extra=None):
        program = os.path.join(build, "app", "lanqifm")
        if not os.access(program, os.X_OK):
            raise SystemExit(f"{program} is missing: cmake --build {build} --target lanqifm")
        self.xvfb, self.display = start_xvfb()
        self.home = tempfile.mkdtemp(prefix="lanqi-bench-home-")
        self.env = dict(os.environ, DISPLAY=self.display,
                        XDG_DATA_HOME=os.path.join(self.home, "data"),
                        XDG_CACHE_HOME=os.path.join(self.home, "cache"), **(env_extra or {}))
        # Gone once closed: a bench run leaves nothing behind in /tmp.
        self.output = tempfile.NamedTemporaryFile("w+", prefix="lanqi-bench-player-", suffix=".log")
        self.process = subprocess.Popen([program, "--page", page], env=self.env,
                                        stdout=self.output, stderr=subprocess.STDOUT)
        self.screen = Screen(self.display)
        # Held by whoever moves the mouse, so a probe from another thread and a click never mix.
        self.mouse = threading.RLock()
        self.strip_looks = {}

    @property
    def pid(self):
        return self.process.pid

    def running(self):
        return self.process.poll() is None

    def xdotool(self, *arguments):
        with self.mouse:
            subprocess.run(["xdotool", *map(str, arguments)], env=self.env, check=True)

    def click(self, client_point):
        x, y = client_point
        with self.mouse:
            self.xdotool("mousemove", CLIENT_X + x, CLIENT_Y + y, "click", 1)
            self.rest()

    def rest(self):
        self.xdotool("mousemove", CLIENT_X + RESTING_PLACE[0], CLIENT_Y + RESTING_PLACE[1])

    def settled(self, rect, limit, like=None):
        """Waits until the rectangle (client coordinates) of the screen stands still, and looks
        like `like` when given; returns its look, or None when it did not within the limit.
        Still for a second, not between two looks: on a loaded machine the player can miss its
        slide ticks for a few hundred milliseconds halfway through."""
        x, y, width, height = rect
        looks_needed = 2 if like else 5
        deadline = time.monotonic() + limit
        before, still = self.screen.look(CLIENT_X + x, CLIENT_Y + y, width, height), 1
        while time.monotonic() < deadline:
            time.sleep(0.25)
            now = self.screen.look(CLIENT_X + x, CLIENT_Y + y, width, height)
            still = still + 1 if same_look(now, before) else 1
            before = now
            if still >= looks_needed and (like is None or same_look(now, like)):
                return now
        return None

    def choose_channel(self, station, name, column, row, limit=30):
        """Opens the panel and chooses a channel of its first rows with the mouse, as a user
        would: waits for the panel to stand open (its switch strip still at the window's left
        edge) before the click, and for it to stand closed again after. Returns None once the
        page plays a song of the channel, otherwise what went wrong (the panel is then closed
        again if it stayed open). The strip's open and closed looks are learnt on the first
        call (`strip_looks`), when the panel has stood still for a second."""
        if "closed" not in self.strip_looks:
            closed = self.settled(CLOSED_STRIP, limit)
            if closed is None:
                return "the switch strip never stood still"
            self.strip_looks["closed"] = closed
        start = len(station.reports)
        self.click(SWITCH_STRIP)
        if not station.wait(lambda all: any(r.get("on") == "list" for r in all[start:]), limit):
            return "the page was not turned to its channel list"
        opened = self.settled(OPEN_STRIP, limit, self.strip_looks.get("open"))
        if opened is None:
            self.close_panel(limit)
            return "the panel did not stand open"
        self.strip_looks.setdefault("open", opened)
        start = len(station.reports)
        self.click(channel_button(column, row))

        def plays(all):
            chosen = [i for i, r in enumerate(all) if i >= start and r.get("event") == "click" and
                      r.get("on") == "player" and r.get("station") == name]
            return chosen and any(r.get("event") == "song" and r.get("station") == name and
                                  r.get("playing") == "1" for r in all[chosen[0]:])
        if not station.wait(plays, limit):
            self.close_panel(limit)
            seen = [r.get("on") for r in station.reports[start:] if r.get("event") == "click"]
            return f"the page did not play {name} (clicks seen: {seen})"
        if self.settled(CLOSED_STRIP, limit, self.strip_looks["closed"]) is None:
            return "the panel did not close"
        return None

    def close_panel(self, limit):
        """Closes a panel left open (by its switch strip at the left edge) and waits until the
        strip stands closed again."""
        if self.settled(CLOSED_STRIP, 1, self.strip_looks["closed"]) is not None:
            return
        x, y, width, height = OPEN_STRIP
        self.click((x + width // 2, y + height // 2))
        self.settled(CLOSED_STRIP, limit, self.strip_looks["closed"])

    def answer_time(self, limit=10.0):
        """Milliseconds from moving the mouse onto the close button until its hover look shows,
        and back off it until it is gone, the longer of the two; None when the window did not
        answer within the limit."""
        spot = (CLIENT_X + CLOSE_BUTTON_CORNER[0], CLIENT_Y + CLOSE_BUTTON_CORNER[1])
        with self.mouse:
            times = []
            for target, hovered in ((CLOSE_BUTTON, True), (RESTING_PLACE, False)):
                self.xdotool("mousemove", CLIENT_X + target[0], CLIENT_Y + target[1])
                # From the move on: starting xdotool takes long on a loaded machine.
                start = time.monotonic()
                while looks_hovered(self.screen.pixel(*spot)) != hovered:
                    if time.monotonic() - start > limit:
                        self.rest()
                        return None
                    time.sleep(0.001)
                times.append((time.monotonic() - start) * 1000)
            return max(times)

    def descriptors(self):
        return len(os.listdir(f"/proc/{self.pid}/fd"))

    def browser_pids(self):
        return [p for p in tree(self.pid) if p != self.pid]

    def page_renderers(self):
        found = []
        for pid in self.browser_pids():
            # Whole: the browser's helpers rewrite their command line into one text.
            line = read_cmdline(pid)
            if b"--type=renderer" in line and b"--extension-process" not in line and \
                    b"--top-chrome-webui" not in line:
                found.append(pid)
        return found

    def x_resources(self):
        """The player's X resources as xrestop counts them (windows, GCs, pixmaps, pixmap bytes,
        ...), and its SysV shared memory segments (MIT-SHM frames) with their bytes."""
        counts = {}
        try:
            counts.update(self._xrestop_counts())
        except (OSError, subprocess.SubprocessError) as e:
            counts["xrestop"] = f"failed: {e}"
        segments = size = 0
        with open("/proc/sysvipc/shm") as f:
            header = f.readline().split()
            for line in f:
                row = dict(zip(header, line.split()))
                if int(row["cpid"]) == self.pid:
                    segments += 1
                    size += int(row["size"])
        counts["shm segments"] = segments
        counts["shm bytes"] = size
        return counts

    def _xrestop_counts(self):
        # The player sets no _NET_WM_PID, so xrestop shows no process id for it: its client is
        # the one whose resource range holds the player's top-level window.
        # xdotool matches the title's Latin-1 form, so the pattern is its ASCII end.
        windows = subprocess.run(["xdotool", "search", "--name", "FM$"], env=self.env,
                                 capture_output=True, text=True, timeout=30).stdout.split()
        text = subprocess.run(["xrestop", "-d", self.display, "-b", "-m", "1"], env=self.env,
                              capture_output=True, text=True, timeout=30, check=True).stdout
        for block in re.split(r"^(?=\d+ - )", text, flags=re.M):
            fields = dict(re.findall(r"^\s+(\w[\w ]*?)\s*:\s*~?(\w+)\s*$", block, re.M))
            if "res_base" not in fields or "res_mask" not in fields:
                continue
            base, mask = int(fields["res_base"], 16), int(fields["res_mask"], 16)
            if any(int(w) & ~mask == base for w in windows):
                return {name: int(value) for name, value in fields.items()
                        if not name.startswith("res_") and value.isdigit()}
        raise OSError(f"no X client holds the player's window ({len(windows)} found)")

    def temporary_folders(self):
        """The player's browser profile folders and the browser's singleton folders in /tmp (other
        programs on the machine may add to the latter)."""
        return sorted(name for name in os.listdir("/tmp")
                      if name.startswith(("org.chromium.Chromium.",
                                          f"lanqi-browser-{self.pid}-")))

    def profile_bytes(self):
        """The bytes of the lasting browser profile and of its disk cache."""
        return (folder_bytes(os.path.join(self.env["XDG_DATA_HOME"], "lanqifm", "browser")),
                folder_bytes(os.path.join(self.env["XDG_CACHE_HOME"], "lanqifm", "browser")))

    def close(self):
        stop(self.process, 30)
        self.screen.close()
        stop(self.xvfb)
        self.output.close()
        shutil.rmtree(self.home, ignore_errors=True)
        return self.process.returncode

    def log(self):
        self.output.flush()
        with open(self.output.name) as f:
            return f.read()
