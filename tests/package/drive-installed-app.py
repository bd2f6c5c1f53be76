#!/usr/bin/env python3
"""The installed application as two people use it, driven from outside on an X server.

  drive-installed-app.py member DISPLAY MAP FRAMEBUFFER ARTEFACTS METER_IN METER_OUT
      a member of the meters' group: the application reads the meter, shows its patient, and a
      changed last name saved to the meter reaches the meter (metersim's dump).
  drive-installed-app.py outsider DISPLAY MAP FRAMEBUFFER ARTEFACTS LOG USER
      USER, outside the group: the application never connects to the meter, its log says why
      and which group may, and the window tells USER the command that adds the account to it.
  drive-installed-app.py port-held DISPLAY MAP FRAMEBUFFER ARTEFACTS PORT USER
      the device server is away and USER holds its port: the member's application shows no
      meter and an alert that names the port and the user.
  drive-installed-app.py untrusted DISPLAY MAP FRAMEBUFFER ARTEFACTS
      the device server's files could have been changed by another user: the member's
      application shows no meter and tells her, as of a damaged key file, the command that
      mends it (never that someone holds the port).
  drive-installed-app.py reconnected DISPLAY MAP FRAMEBUFFER ARTEFACTS
      the device server is back: the alert has gone by itself and the meter shows again.
"""
import json
import os
import shutil
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen import WAIT_S, Screen, eventually  # noqa: E402


def meter_model(meter_in, meter_out):
    """The meter's data as metersim holds it: asks for a dump and waits for its line."""
    with open(meter_out, encoding="utf-8", errors="replace") as out:
        before = out.read().count("\nmodel end")
    with open(meter_in, "w") as control:
        control.write("dump\n")
    text = ""

    def dumped():
        nonlocal text
        with open(meter_out, encoding="utf-8", errors="replace") as out:
            text = out.read()
        return text.count("\nmodel end") > before

    wait_until(dumped, "metersim gave no dump")
    lines = [line for line in text.splitlines() if line.startswith("model {")]
    return json.loads(lines[-1][len("model "):])


def wait_until(done, what):
    if not eventually(done, WAIT_S):
        raise AssertionError("not within %d s: %s" % (WAIT_S, what))


def member(screen, framebuffer, artefacts, meter_in, meter_out):
    main_window = screen.wait_for_text("Meter connected", "kit::Label").window
    wait_until(lambda: [c.window for c in screen.controls() if c.kind == "window"] == [main_window],
               "the splash gone, the main window alone on the screen")
    screen.screenshot(framebuffer, os.path.join(artefacts, "member-1-read.png"))
    screen.click_text("Meter", "kit::Button")
    screen.wait_for_text("Maria E Lindqvist")
    screen.click_text("Patient", "kit::Label")
    field = screen.wait_for_text("Lindqvist", "CustomTextField")
    screen.click(field)
    screen.key("ctrl+a")
    screen.type("Berglund")
    screen.wait_for_text("Berglund", "CustomTextField")
    screen.click_text("Save to meter", "CustomButton")
    wait_until(lambda: meter_model(meter_in, meter_out).get("lastName") == "Berglund",
               "the meter holds the last name saved")
    wait_until(lambda: not any(c.type == "ProgressBarView" for c in screen.controls()), "the save's progress goes")
    screen.screenshot(framebuffer, os.path.join(artefacts, "member-2-saved.png"))
    model = meter_model(meter_in, meter_out)
    assert model.get("firstName") == "Maria", model.get("firstName")


def outsider(screen, framebuffer, artefacts, log, user):
    expected = "only members of the group vantrel-obrixa may use the meters"
    wait_until(lambda: expected in open(log, encoding="utf-8", errors="replace").read(),
               "the log says who may use the meters")
    # The person is told in the window too, in her words: what to ask for, and the command.
    told = ("This account may not use the meters yet. Please ask the person who looks after this computer to run "
            "this command, then log out and log in again: sudo adduser %s vantrel-obrixa" % user)
    screen.wait_for_text("Vantrel Obrixa cannot use the meters.")
    screen.wait_for(lambda c: c.kind == "view" and c.text == told, "the alert's words and command")
    wait_until(lambda: any(c.type == "NoMeterConnectedView" for c in screen.controls()), "the no-meter screen")
    screen.screenshot(framebuffer, os.path.join(artefacts, "outsider.png"))
    assert not any(c.text == "Meter connected" for c in screen.controls()), "an outsider reached the meter"
    assert not any(expected in c.text for c in screen.controls()), "the log's words on the screen"
    screen.click_text("OK", "CustomButton")
    wait_until(lambda: not any(c.kind == "view" and c.text == told for c in screen.controls()), "the alert closes")


PORT_HELD = "where the device server listens"


def port_held(screen, framebuffer, artefacts, port, user):
    alert = screen.wait_for(lambda c: c.kind == "view" and PORT_HELD in c.text, "the alert about the port")
    assert ("Port %s," % port) in alert.text and ("the user %s." % user) in alert.text, alert.text
    screen.wait_for_text("Vantrel Obrixa cannot use the meters.")
    wait_until(lambda: not any(c.text == "Meter connected" for c in screen.controls()), "the meter goes from the screen")
    screen.screenshot(framebuffer, os.path.join(artefacts, "member-3-port-held.png"))


DAMAGED = ("A file needed to reach the meters is damaged, so your meter cannot be read just now. The data on your "
           "meter are safe. Please ask the person who looks after this computer to run this command: "
           "sudo dpkg-reconfigure vantrel-obrixa")
REFUSED = "Vantrel Obrixa cannot use the meters."


def untrusted(screen, framebuffer, artefacts):
    screen.wait_for_text(REFUSED)
    screen.wait_for(lambda c: c.kind == "view" and c.text == DAMAGED, "the alert of a damaged file and its command")
    wait_until(lambda: not any(c.text == "Meter connected" for c in screen.controls()), "no meter on the screen")
    screen.screenshot(framebuffer, os.path.join(artefacts, "member-5-untrusted.png"))
    assert not any(PORT_HELD in c.text for c in screen.controls()), "told of a port holder"


def reconnected(screen, framebuffer, artefacts):
    wait_until(lambda: not any(c.kind == "view" and PORT_HELD in c.text for c in screen.controls()),
               "the alert about the port goes by itself")
    wait_until(lambda: not any(c.text in (REFUSED, DAMAGED) for c in screen.controls()),
               "the alert about the meters goes by itself")
    screen.wait_for_text("Meter connected", "kit::Label")
    screen.screenshot(framebuffer, os.path.join(artefacts, "member-4-reconnected.png"))


def keep_at_failure(screen, framebuffer, artefacts, role):
    """What was on the screen at the failure's moment, and the map the driver read then."""
    try:
        screen.screenshot(framebuffer, os.path.join(artefacts, "%s-at-failure.png" % role))
    except (OSError, AssertionError, struct.error) as error:
        print("no picture of the screen: %s" % error, file=sys.stderr)
    for suffix in ("", ".seen"):
        try:
            shutil.copyfile(screen.map_file + suffix, os.path.join(artefacts, "%s-control-map%s.txt" % (role, suffix)))
        except OSError:
            pass  # the program wrote none


def main(argv):
    role, display, map_file, framebuffer, artefacts = argv[1:6]
    screen = Screen(display, map_file)
    try:
        if role == "member":
            member(screen, framebuffer, artefacts, *argv[6:8])
        elif role == "port-held":
            port_held(screen, framebuffer, artefacts, *argv[6:8])
        elif role == "reconnected":
            reconnected(screen, framebuffer, artefacts)
        elif role == "untrusted":
            untrusted(screen, framebuffer, artefacts)
        else:
            outsider(screen, framebuffer, artefacts, *argv[6:8])
    except Exception:
        keep_at_failure(screen, framebuffer, artefacts, role)
        raise
    print("%s: passed" % role)


if __name__ == "__main__":
    main(sys.argv)
