"""Drives a program of the suite on an X server from outside, as a person would: it reads where
the controls are from the control map the program writes (VANTREL_CONTROL_MAP) and clicks and
types through xdotool. A control is clicked only where the map and the X server agree on its
window's place, and no borderless window (the splash, a pop-up, an alert) lies over it. Every wait
has a generous deadline and looks again every 50 ms."""
import struct
import subprocess
import time
import zlib

WAIT_S = 120


class Control:
    def __init__(self, fields):
        self.kind = fields[0]
        self.window = fields[1]
        self.tag = ""
        if self.kind == "view":
            self.type, self.tag = fields[2], fields[3]
            self.x, self.y, self.w, self.h = (int(v) for v in fields[4:8])
            self.text = fields[8].strip()
        else:
            # A window's frame: "titled", or "borderless" (the splash, a pop-up, an alert).
            self.type = fields[6] if self.kind == "window" else ""
            self.x, self.y, self.w, self.h = (int(v) for v in fields[2:6])
            self.text = fields[1] if self.kind == "menu" else ""
        # The place of its window (x, y, width, height) in the same map; a menu item's own.
        self.frame = (self.x, self.y, self.w, self.h)

    def centre(self):
        return self.x + self.w // 2, self.y + self.h // 2

    def same_as(self, other):
        """The same control, wherever its window has gone meanwhile."""
        return (self.kind, self.window, self.type, self.tag, self.w, self.h) == \
            (other.kind, other.window, other.type, other.tag, other.w, other.h) and \
            (self.x - self.frame[0], self.y - self.frame[1]) == (other.x - other.frame[0], other.y - other.frame[1])


def contains(outer, inner):
    """Whether rectangle `inner` (x, y, width, height) lies within `outer`."""
    return outer[0] <= inner[0] and outer[1] <= inner[1] and \
        inner[0] + inner[2] <= outer[0] + outer[2] and inner[1] + inner[3] <= outer[1] + outer[3]


def eventually(look, timeout):
    """What `look` finds (anything but None or False) within `timeout` seconds, looking every 50 ms;
    None when it finds nothing by then."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = look()
        if found:
            return found
        time.sleep(0.05)
    return None


def title_pattern(title):
    """`title` as the whole of a regular expression for xdotool search."""
    return "^" + "".join("\\" + c if c in ".^$*+?()[]{}|\\" else c for c in title) + "$"


class Screen:
    def __init__(self, display, map_file):
        self.display = display
        self.map_file = map_file

    def controls(self):
        try:
            with open(self.map_file, encoding="utf-8", errors="replace") as text:
                lines = text.read().splitlines()
        except FileNotFoundError:
            return []
        found = []
        frames = {}  # a window's lines come before its views'
        for line in lines:
            fields = line.split("\t")
            try:
                if (fields[0] == "view" and len(fields) == 10) or (fields[0] == "window" and len(fields) == 7) or \
                        (fields[0] == "menu" and len(fields) == 8):
                    control = Control(fields)
                    if control.kind == "window":
                        frames[control.window] = control.frame
                    elif control.kind == "view":
                        control.frame = frames.get(control.window, control.frame)
                    found.append(control)
            except ValueError:
                pass
        return found

    def wait_for(self, match, what, timeout=WAIT_S):
        found = eventually(lambda: next((c for c in self.controls() if match(c)), None), timeout)
        if found is None:
            raise AssertionError("not on the screen within %d s: %s" % (timeout, what))
        return found

    def wait_for_text(self, text, type_=""):
        return self.wait_for(lambda c: c.kind == "view" and c.text == text and (not type_ or c.type == type_),
                             '"%s" %s' % (text, type_))

    def xdotool(self, *arguments):
        return subprocess.run(["xdotool", *arguments], check=True, env={"DISPLAY": self.display}, capture_output=True,
                              text=True).stdout

    def server_places(self, control):
        """Where the X server has the shown windows that may hold `control`: those of its window's
        title (any window for a menu item, whose menu has none)."""
        try:
            found = self.xdotool("search", "--onlyvisible", "--name", title_pattern(control.window) if control.kind != "menu" else "")
        except subprocess.CalledProcessError:
            return []  # none
        places = []
        for window in found.split():
            try:
                shell = dict(line.split("=", 1) for line in self.xdotool("getwindowgeometry", "--shell", window).split())
                places.append(tuple(int(shell[k]) for k in ("X", "Y", "WIDTH", "HEIGHT")))
            except (subprocess.CalledProcessError, KeyError, ValueError):
                pass  # gone meanwhile
        return places

    def placed(self, control):
        """The control as the map has it now, when the X server has its window where the map says
        and no borderless window of the map (the splash, a pop-up, an alert) lies over its centre;
        None while not."""
        now = self.controls()
        control = next((c for c in now if c.same_as(control)), None)
        if control is None or not any(contains(place, control.frame) for place in self.server_places(control)):
            return None
        x, y = control.centre()
        for window in now:
            if window.kind == "window" and window.type == "borderless" and window.frame != control.frame and \
                    contains(window.frame, (x, y, 1, 1)):
                return None
        return control

    def click(self, control):
        now = eventually(lambda: self.placed(control), WAIT_S)
        if now:
            x, y = now.centre()
            self.xdotool("mousemove", "--sync", str(x), str(y))
            self.xdotool("click", "1")
            return
        raise AssertionError("not where the map says within %d s: %s %s \"%s\" of the window \"%s\" at %s; the X server has the "
                             "window at %s" % (WAIT_S, control.kind, control.type, control.text, control.window, control.frame,
                                               self.server_places(control)))

    def click_text(self, text, type_=""):
        self.click(self.wait_for_text(text, type_))

    def key(self, keys):
        self.xdotool("key", "--clearmodifiers", keys)

    def type(self, text):
        self.xdotool("type", "--delay", "40", text)

    def screenshot(self, framebuffer, path):
        """Writes the X server's screen, as Xvfb keeps it in `framebuffer` (-fbdir), as a PNG."""
        with open(framebuffer, "rb") as xwd:
            data = xwd.read()
        header = struct.unpack(">25I", data[:100])
        header_size, width, height = header[0], header[4], header[5]
        bits_per_pixel, bytes_per_line, colours = header[11], header[12], header[19]
        if bits_per_pixel != 32:
            raise AssertionError("a %d-bit screen cannot be saved" % bits_per_pixel)
        start = header_size + 12 * colours
        rows = bytearray()
        for y in range(height):
            line = data[start + y * bytes_per_line:start + y * bytes_per_line + 4 * width]
            rows.append(0)
            rgb = bytearray(3 * width)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
            rows += rgb

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                      chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    # screen.py screenshot FRAMEBUFFER PNG: the screen as it is now, for a test that fails.
    import sys
    Screen("", "").screenshot(sys.argv[2], sys.argv[3])
