"""Drives a program of the suite on an X server from outside, as a person would: it reads where
the controls are from the control map the program writes (VANTREL_CONTROL_MAP) and clicks and
types through xdotool. Every wait has a generous deadline and looks again every 50 ms."""
import struct
import subprocess
import time
import zlib

WAIT_S = 120


class Control:
    def __init__(self, fields):
        self.kind = fields[0]
        self.window = fields[1]
        if self.kind == "view":
            self.type = fields[2]
            self.x, self.y, self.w, self.h = (int(v) for v in fields[4:8])
            self.text = fields[8].strip()
        else:
            self.type = ""
            self.x, self.y, self.w, self.h = (int(v) for v in fields[2:6])
            self.text = fields[1] if self.kind == "menu" else ""

    def centre(self):
        return self.x + self.w // 2, self.y + self.h // 2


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
        for line in lines:
            fields = line.split("\t")
            try:
                if (fields[0] == "view" and len(fields) == 10) or (fields[0] in ("window", "menu") and len(fields) in (6, 7)):
                    found.append(Control(fields))
            except ValueError:
                pass
        return found

    def wait_for(self, match, what, timeout=WAIT_S):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for control in self.controls():
                if match(control):
                    return control
            time.sleep(0.05)
        raise AssertionError("not on the screen within %d s: %s" % (timeout, what))

    def wait_for_text(self, text, type_=""):
        return self.wait_for(lambda c: c.kind == "view" and c.text == text and (not type_ or c.type == type_),
                             '"%s" %s' % (text, type_))

    def xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], check=True, env={"DISPLAY": self.display}, capture_output=True)

    def click(self, control):
        x, y = control.centre()
        self.xdotool("mousemove", "--sync", str(x), str(y))
        self.xdotool("click", "1")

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
