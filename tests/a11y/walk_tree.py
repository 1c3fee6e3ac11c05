#!/usr/bin/python3
"""Walks the accessible tree of one running program as a screen reader sees it
(AT-SPI on the session bus's accessibility bus) and finds the controls a
screen reader user could not tell apart: every showing control that takes the
focus or can be clicked (offers an action) must have a name and a role that
says what it is.

    walk_tree.py PID OUT.json

Writes every showing control of the program's windows to OUT.json (window,
role, name, description, states, actions), prints each offender, and exits
1 when there is one, 2 when the program is not on the bus.
"""

import json
import sys
import time

import pyatspi

# Roles that say nothing about what a control does.
# The roles by one name whatever at-spi2-core's wording: 2.46 (Debian 12) says
# "push button", later ones (Debian 13) say "button" for the same role.
STABLE_ROLE_NAMES = {pyatspi.ROLE_PUSH_BUTTON: "push button"}

VAGUE_ROLES = {
    pyatspi.ROLE_INVALID,
    pyatspi.ROLE_UNKNOWN,
    pyatspi.ROLE_FILLER,
    pyatspi.ROLE_PANEL,
    pyatspi.ROLE_REDUNDANT_OBJECT,
    pyatspi.ROLE_EXTENDED,
}

# Nothing deeper than this is a control of ours: a guard against a cycle.
MAX_DEPTH = 40


def find_application(pid, seconds=20.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == pid and app.childCount > 0:
                    return app
            except Exception:
                pass
        time.sleep(0.2)
    return None


def actions_of(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def walk(node, window, depth, found):
    if node is None or depth > MAX_DEPTH:
        return
    states = node.getState()
    if not states.contains(pyatspi.STATE_SHOWING):
        return
    entry = {
        "window": window,
        "role": STABLE_ROLE_NAMES.get(node.getRole(), node.getRoleName()),
        "vague": node.getRole() in VAGUE_ROLES,
        "name": node.name or "",
        "description": node.description or "",
        "states": sorted(pyatspi.stateToString(s) for s in states.getStates()),
        "actions": actions_of(node),
    }
    found.append(entry)
    for i in range(node.childCount):
        walk(node.getChildAtIndex(i), window, depth + 1, found)


def offence(entry):
    interactive = "focusable" in entry["states"] or entry["actions"]
    if not interactive:
        return None
    if not entry["name"].strip():
        return "no name"
    if entry["vague"]:
        return "no meaningful role"
    return None


def main():
    pid, out = int(sys.argv[1]), sys.argv[2]
    app = find_application(pid)
    if app is None:
        print(f"process {pid} is not on the accessibility bus")
        return 2
    found = []
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        walk(window, window.name or f"window {i}", 0, found)
    with open(out, "w", encoding="utf-8") as f:
        json.dump(found, f, ensure_ascii=False, indent=1)
    offenders = [(e, offence(e)) for e in found if offence(e)]
    for entry, why in offenders:
        print(f"{why}: {entry['role']} in '{entry['window']}' name='{entry['name']}' "
              f"description='{entry['description']}' actions={entry['actions']}")
    print(f"{len(found)} showing objects, {len(offenders)} offenders")
    return 1 if offenders else 0


if __name__ == "__main__":
    sys.exit(main())
