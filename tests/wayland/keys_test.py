"""The program on a Wayland compositor as a user meets it: real key events (xdotool on the X server
that weston runs in), the result read back through the AT-SPI registry, the error box a dialog of
the window, Alt+C ends the program with exit code 0. Screenshots of the screen go to the folder.

Usage: keys_test.py <cylmass executable> <folder for the screenshots>
Runs where wayland-session.sh's start_weston_nested left DISPLAY (the X server, for xdotool and
import) and WAYLAND_DISPLAY, on a private session bus (see tests/a11y).
"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "a11y"))
import atspi_client as atspi  # noqa: E402
import pyatspi  # noqa: E402
from gi.repository import Gio, GLib  # noqa: E402

X_DISPLAY = os.environ["DISPLAY"]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message)


def enable_accessibility():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                  GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", True))),
                  None, Gio.DBusCallFlags.NONE, 5000, None)


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "40", *names], check=True)


def typed(text):
    subprocess.run(["xdotool", "type", "--delay", "40", text], check=True)


def screenshot(path):
    subprocess.run(["import", "-window", "root", path], check=True)


def descendants(acc):
    for child in atspi.children(acc):
        yield child
        yield from descendants(child)


def main():
    exe, out = sys.argv[1], sys.argv[2]
    enable_accessibility()
    activated = []
    pyatspi.Registry.registerEventListener(
        lambda event: activated.append((event.source.getRoleName(), event.source.name)),
        "window:activate")

    # Without DISPLAY, so that Qt can only take Wayland; its requests logged for the dialog's parent.
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    env["WAYLAND_DEBUG"] = "client"
    log = open(os.path.join(out, "wayland-client.log"), "w")
    program = subprocess.Popen([exe], env=env, stderr=log)
    try:
        app = atspi.wait_for("the program on the accessibility bus",
                             lambda: atspi.application("cylmass"))
        atspi.wait_for("the window's activation", lambda: ("frame", "cylmass") in activated)
        frame = next(w for w in atspi.children(app) if w.getRoleName() == "frame")
        fields = {o.name: o for o in descendants(frame) if o.getRoleName() == "text"}
        result = fields["Масса цилиндров"]

        def enter_values(n):
            typed(n); keys("Tab"); typed("2"); keys("Tab"); typed("7800"); keys("Tab")
            typed("0.01"); keys("Tab", "Tab"); typed("1"); keys("Return")

        # The focus starts on OK: three Tabs reach the N field.
        keys("Tab", "Tab", "Tab")
        enter_values("3")
        got = atspi.wait_for("the result", lambda: atspi.text_of(result))
        check(got == "4078.77524316745", "result %r" % got)
        screenshot(os.path.join(out, "cylmass-wayland.png"))

        # Alt+R empties the fields; an invalid N shows the box, a dialog of the window.
        keys("alt+r")
        typed("abc")
        keys("Return")
        alert = atspi.wait_for("an alert", lambda: next(
            (w for w in atspi.children(app) if w.getRoleName() == "alert" and atspi.showing(w)),
            None))
        atspi.wait_for("the alert's activation", lambda: ("alert", "cylmass") in activated)
        texts = [o.name for o in descendants(alert) if o.getRoleName() == "label"]
        check("'abc' is not a valid integer value." in texts, "the alert says %s" % texts)
        screenshot(os.path.join(out, "cylmass-wayland-error.png"))
        log.flush()
        requests = open(log.name).read()
        window = re.search(r"(xdg_toplevel@\d+)\.set_app_id", requests)
        check(window and (".set_parent(%s)" % window.group(1)) in requests,
              "the box is not a dialog of the window")
        keys("Return")
        atspi.wait_for("the alert to go", lambda: not any(
            w.getRoleName() == "alert" for w in atspi.children(app)))
        n_field = fields["Введите N="]
        atspi.wait_for("the focus back in N",
                       lambda: n_field.getState().contains(pyatspi.STATE_FOCUSED))

        keys("BackSpace", "BackSpace", "BackSpace")
        enter_values("1")
        got = atspi.wait_for("the result after the error", lambda: atspi.text_of(result))
        check(got == "985.077792459616", "result after the error %r" % got)

        keys("alt+c")
        code = program.wait(timeout=10)
        check(code == 0, "exit code %d after Alt+C" % code)
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
    if failures:
        sys.exit("wayland-keys: %d failures" % len(failures))
    print("wayland-keys: passed")


main()
