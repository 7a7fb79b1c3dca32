"""What a screen reader sees of the program: its AT-SPI tree as text, and waits on that tree.

Runs under Debian's own /usr/bin/python3, which has python3-pyatspi.
"""

import time

import pyatspi
from gi.repository import GLib

RELATIONS = {
    pyatspi.RELATION_LABELLED_BY: "labelled-by",
    pyatspi.RELATION_LABEL_FOR: "label-for",
    pyatspi.RELATION_DESCRIBED_BY: "described-by",
    pyatspi.RELATION_DESCRIPTION_FOR: "description-for",
}


def dispatch():
    """Gives the events received so far to their listeners. A reply from the program comes after
    every event it sent before, so after a call to it this leaves none of those behind."""
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def wait_for(what, probe, seconds=10.0):
    """Polls `probe` until it returns something true; fails after `seconds`. Events that arrive
    meanwhile are dispatched to their listeners. A probe that meets an object just destroyed
    tries again."""
    end = time.monotonic() + seconds
    while True:
        dispatch()
        try:
            found = probe()
        except GLib.Error:
            found = None
        if found:
            return found
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


def application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == name:
            return app
    return None


def children(acc):
    """The children that still exist."""
    found = (acc.getChildAtIndex(i) for i in range(acc.childCount))
    return [child for child in found if child is not None]


def relations(acc):
    """{relation name: [targets]} for the relations a screen reader uses for labels."""
    found = {}
    for rel in acc.getRelationSet():
        kind = RELATIONS.get(rel.getRelationType())
        if kind:
            found.setdefault(kind, []).extend(rel.getTarget(i) for i in range(rel.getNTargets()))
    return found


def actions(acc):
    """[(action name, key binding)]."""
    try:
        action = acc.queryAction()
    except NotImplementedError:
        return []
    return [(action.getName(i), action.getKeyBinding(i)) for i in range(action.nActions)]


def text_of(acc):
    try:
        return acc.queryText().getText(0, -1)
    except NotImplementedError:
        return None


def showing(acc):
    return acc.getState().contains(pyatspi.STATE_SHOWING)


def extents(acc):
    """(x, y, width, height) on the screen."""
    box = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (box.x, box.y, box.width, box.height)


def describe(acc):
    """One line: role, name, description, text, relations, actions with their key bindings."""
    parts = [acc.getRoleName()]
    parts.append("name=%r" % acc.name)
    if acc.description:
        parts.append("description=%r" % acc.description)
    text = text_of(acc)
    if text:
        parts.append("text=%r" % text)
    for kind, targets in sorted(relations(acc).items()):
        parts.append("%s=[%s]" % (kind, ", ".join(
            "%s %r" % (t.getRoleName(), t.name) for t in targets)))
    bound = ["%s:%s" % (name, key) for name, key in actions(acc) if key]
    if bound:
        parts.append("keys=" + ",".join(bound))
    state = acc.getState()
    for flag, word in ((pyatspi.STATE_IS_DEFAULT, "default"), (pyatspi.STATE_FOCUSED, "focused")):
        if state.contains(flag):
            parts.append("(%s)" % word)
    if not showing(acc):
        parts.append("(not showing)")
    return " ".join(parts)


def dump(acc, depth=0):
    """The tree under `acc`, one line per object, indented by depth."""
    lines = ["  " * depth + describe(acc)]
    for child in children(acc):
        lines.extend(dump(child, depth + 1))
    return lines
