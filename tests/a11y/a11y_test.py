"""The program as a screen reader meets it, through the AT-SPI registry on the session bus.

Usage: a11y_test.py <cylmass executable>
Needs a display, a private session bus (the AT-SPI bus is started from it on demand) and Debian's
/usr/bin/python3 with python3-pyatspi. Prints the tree it reads, the error box included.
"""

import os
import subprocess
import sys

import pyatspi
from gi.repository import Gio, GLib

import atspi_client as atspi

# What the window description pairs: the label's text, the label's and its control's top-left
# corners in the client area.
LABELLED = [
    ("Введите N=", (8, 176), (72, 176)),
    ("Введите H=", (208, 176), (272, 176)),
    ("Введите плотность металла=", (8, 208), (168, 208)),
    ("Введите толщину стенок = ", (304, 212), (456, 208)),
    ("Масса цилиндров", (8, 248), (8, 264)),
    ("Введите R=", (408, 176), (472, 176)),
]
PICTURE_LABEL = ("Условие задачи", (8, 8), (8, 24))
# Button caption, the key binding of its press action.
BUTTONS = [("OK", ""), ("Retry", "Alt+R"), ("Close", "Alt+C")]
# What the six fields hold before Retry, in the order of the window's fields (LABELLED's order).
FIELD_TEXTS = ["3", "2", "7800", "0.01", "typed", "1"]
# Retry pressed from where the focus is (a field's or a button's name), by the key or by its action.
RETRY_CASES = [
    ("Alt+R in H, its text selected", LABELLED[1][0], "key"),
    ("Retry's action from H, its text selected", LABELLED[1][0], "action"),
    ("Retry's action from OK", "OK", "action"),
]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message)


def enable_accessibility():
    """What a screen reader's start does: tells applications on the session bus to expose their
    accessibility tree."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                  GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", True))),
                  None, Gio.DBusCallFlags.NONE, 5000, None)


def descendants(acc):
    for child in atspi.children(acc):
        yield child
        yield from descendants(child)


def at(objects, origin, corner, role):
    """The object of `role` whose top-left corner lies at `corner` of the client area."""
    for o in objects:
        x, y, _, _ = atspi.extents(o)
        if o.getRoleName() == role and (x - origin[0], y - origin[1]) == corner:
            return o
    return None


def check_labelled(objects, origin, text, label_at, control_at, role):
    label = at(objects, origin, label_at, "label")
    control = at(objects, origin, control_at, role)
    if not label or not control:
        check(False, "no label at %s or %s at %s" % (label_at, role, control_at))
        return None
    check(control.name == text, "%s at %s is named %r, not %r" % (role, control_at, control.name, text))
    rels = atspi.relations(control)
    check([t.name for t in rels.get("labelled-by", [])] == [text] and
          atspi.extents(rels["labelled-by"][0]) == atspi.extents(label),
          "%s at %s is not labelled by the label at %s" % (role, control_at, label_at))
    check([atspi.extents(t) for t in atspi.relations(label).get("label-for", [])] ==
          [atspi.extents(control)], "label %r is not the label for its control" % text)
    return control


def check_window(app):
    frames = [w for w in atspi.children(app) if w.getRoleName() == "frame"]
    check(len(frames) == 1, "%d frames, not one" % len(frames))
    frame = frames[0]
    check(frame.name == "cylmass", "the window is named %r" % frame.name)
    origin = atspi.extents(frame)[:2]
    objects = list(descendants(frame))

    for text, label_at, field_at in LABELLED:
        check_labelled(objects, origin, text, label_at, field_at, "text")
    fields = [o for o in objects if o.getRoleName() == "text"]
    check(len(fields) == len(LABELLED), "%d text fields" % len(fields))

    picture = check_labelled(objects, origin, *PICTURE_LABEL, "image")
    if picture:
        # The statement lives in the picture's pixels only: no text of it to announce.
        check(picture.description == "", "picture description %r" % picture.description)

    buttons = {o.name: o for o in objects if o.getRoleName() == "push button"}
    check(sorted(buttons) == sorted(name for name, _ in BUTTONS), "buttons %s" % sorted(buttons))
    for name, key in BUTTONS:
        if name in buttons:
            acts = atspi.actions(buttons[name])
            check(acts[:1] == [("Press", key)],
                  "%s's first action and its key binding: %s" % (name, acts[:1]))
    if "OK" in buttons:
        state = buttons["OK"].getState()
        check(state.contains(pyatspi.STATE_IS_DEFAULT) and state.contains(pyatspi.STATE_FOCUSED),
              "OK is not the focused default button at start")
    return objects, buttons


def press(button):
    action = button.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    action.doAction(names.index("Press"))


def heard_focus(events, focus_before, focus_after):
    """The focus moves a screen reader announces from `events` [(type, source name, detail1)], as
    Orca does: it handles each event after the program has handled the key, so every object's state
    it asks for is the one the handler left. A caret move in the object that holds the focus then,
    while the reader's point of focus is elsewhere, moves that point there unannounced; a focus
    event is announced unless the point of focus is there already."""
    point, heard = focus_before, []
    for kind, name, detail in events:
        if kind == "object:text-caret-moved" and name == focus_after and name != point:
            point = name
        elif kind == "object:state-changed:focused" and detail == 1 and name != point:
            point = name
            heard.append(name)
    return heard


def check_retry(case, fields, buttons, events):
    """Retry from a filled window: the six texts emptied in the fields' order, then the focus to
    N, a move a screen reader hears."""
    name, focus_before, how = case
    for field, text in zip(fields, FIELD_TEXTS):
        field.queryEditableText().setTextContents(text)
    target = buttons.get(focus_before) or next(f for f in fields if f.name == focus_before)
    target.queryComponent().grabFocus()
    atspi.wait_for("the focus in " + focus_before,
                   lambda: target.getState().contains(pyatspi.STATE_FOCUSED))
    atspi.wait_for("the fields filled", lambda: [atspi.text_of(f) for f in fields] == FIELD_TEXTS)
    # Only Retry's events from here on: those of the filling and the focus came before the answers.
    atspi.dispatch()
    del events[:]
    if how == "key":
        subprocess.run(["xdotool", "key", "alt+r"], check=True)
    else:
        press(buttons["Retry"])
    n_name = fields[0].name
    atspi.wait_for("the focus event of N", lambda: any(
        e == ("object:state-changed:focused", n_name, 1) for e in events))
    upto = events.index(("object:state-changed:focused", n_name, 1))
    before_focus = events[:upto]
    emptied = [n for kind, n, _ in before_focus if kind == "object:text-changed:delete"]
    check(emptied == [f.name for f in fields],
          "%s: emptied before the focus moved: %s" % (name, emptied))
    check([atspi.text_of(f) or "" for f in fields] == [""] * len(fields),
          "%s: texts after Retry %s" % (name, [atspi.text_of(f) for f in fields]))
    check(fields[0].getState().contains(pyatspi.STATE_FOCUSED), "%s: N has not the focus" % name)
    heard = heard_focus(events, focus_before, n_name)
    check(heard == [n_name], "%s: a screen reader announces the focus moves %s, not one to %r; "
          "the events:\n  %s" % (name, heard, n_name, "\n  ".join("%s %r %d" % e for e in events)))


def check_pasted_nul(app, n_field):
    """A NUL pasted into N (through the X clipboard, since the bus cannot carry one): the alert's
    text reaches the screen reader whole, the NUL read as the hollow box the screen shows."""
    subprocess.run(["xclip", "-selection", "clipboard", "-i"], input=b"1\x002", check=True)
    n_field.queryComponent().grabFocus()
    atspi.wait_for("the focus in N", lambda: n_field.getState().contains(pyatspi.STATE_FOCUSED))
    subprocess.run(["xdotool", "key", "--delay", "40", "ctrl+a", "ctrl+v", "Return"], check=True)
    alert = atspi.wait_for("the alert for the NUL", lambda: next(
        (w for w in atspi.children(app) if w.getRoleName() == "alert" and atspi.showing(w)), None))
    texts = [o.name for o in descendants(alert) if o.getRoleName() == "label"]
    check("'1\u25a12' is not a valid integer value." in texts, "the alert for the NUL says %s" % texts)
    press(next(o for o in descendants(alert) if o.getRoleName() == "push button"))
    atspi.wait_for("the alert to go", lambda: not any(
        w.getRoleName() == "alert" for w in atspi.children(app)))


def main():
    exe = sys.argv[1]
    enable_accessibility()
    activated = []
    pyatspi.Registry.registerEventListener(
        lambda event: activated.append((event.source.getRoleName(), event.source.name)),
        "window:activate")

    program = subprocess.Popen([exe])
    try:
        app = atspi.wait_for("the program on the accessibility bus",
                             lambda: atspi.application("cylmass"))
        atspi.wait_for("its window", lambda: any(
            atspi.showing(w) for w in atspi.children(app) if w.getRoleName() == "frame"))
        # The focus reaches OK once the window manager has activated the window.
        atspi.wait_for("the window's activation", lambda: ("frame", "cylmass") in activated)
        print("\n".join(atspi.dump(app)))
        objects, buttons = check_window(app)

        # An invalid N typed through the field's editable text; OK pressed through its action.
        fields = [o for o in objects if o.getRoleName() == "text"]
        n_field = next(f for f in fields if f.name == LABELLED[0][0])
        n_field.queryEditableText().setTextContents("abc")
        press(buttons["OK"])
        alert = atspi.wait_for("an alert", lambda: next(
            (w for w in atspi.children(app) if w.getRoleName() == "alert" and atspi.showing(w)),
            None))
        atspi.wait_for("the alert's activation", lambda: ("alert", "cylmass") in activated)
        print("\n".join(atspi.dump(alert)))
        check(alert.name == "cylmass", "the alert is named %r" % alert.name)
        texts = [o.name for o in descendants(alert) if o.getRoleName() == "label"]
        check("'abc' is not a valid integer value." in texts, "the alert says %s" % texts)

        box_ok = next(o for o in descendants(alert) if o.getRoleName() == "push button")
        press(box_ok)
        atspi.wait_for("the alert to go", lambda: not any(
            w.getRoleName() == "alert" for w in atspi.children(app)))
        result = next(f for f in fields if f.name == LABELLED[4][0])
        check(atspi.text_of(result) in ("", None), "the result field holds %r" % atspi.text_of(result))
        if "DISPLAY" in os.environ:
            check_pasted_nul(app, n_field)

        events = []
        record = lambda event: events.append((event.type, event.source.name, event.detail1))
        kinds = ["object:text-changed:delete", "object:text-caret-moved",
                 "object:state-changed:focused"]
        for kind in kinds:
            pyatspi.Registry.registerEventListener(record, kind)
        ordered = [next(f for f in fields if f.name == text) for text, _, _ in LABELLED]
        for case in RETRY_CASES:
            if case[2] == "action" or "DISPLAY" in os.environ:
                check_retry(case, ordered, buttons, events)
        pyatspi.Registry.deregisterEventListener(record, *kinds)

        press(buttons["Close"])
        code = program.wait(timeout=10)
        check(code == 0, "exit code %d after Close" % code)
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
    if failures:
        sys.exit("a11y: %d failures" % len(failures))
    print("a11y: passed")


main()
