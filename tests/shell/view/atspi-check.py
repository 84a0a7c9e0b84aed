#!/usr/bin/python3
"""Vel as a screen reader sees it: under a virtual X server, through the AT-SPI bus, the title
list must be a named list with one item per title (the current one selected) and the editor a
named text. Walking the list by keys must move the selection and the focus event with it.

Usage: atspi-check.py VEL NOTES_FILE   (inside a D-Bus session; exits 0 on success)
"""
import os
import subprocess
import sys
import tempfile
import time

import pyatspi


def find(acc, pred, depth=0):
    if acc is None or depth > 40:
        return None
    try:
        if pred(acc):
            return acc
        for i in range(acc.childCount):
            found = find(acc.getChildAtIndex(i), pred, depth + 1)
            if found:
                return found
    except Exception:  # an object that went away while walked
        return None
    return None


def wait_for(what, timeout=30):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = what()
        if value:
            return value
        time.sleep(0.2)
    return None


def vel_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "Vel":
            return app
    return None


def items(lst):
    out = []
    for i in range(lst.childCount):
        item = lst.getChildAtIndex(i)
        selected = item.getState().contains(pyatspi.STATE_SELECTED)
        out.append((item.getRoleName(), item.name, selected))
    return out


def main():
    vel, notes = sys.argv[1], sys.argv[2]
    failures = []

    def check(ok, text):
        print(("ok   " if ok else "FAIL ") + text)
        if not ok:
            failures.append(text)

    scratch = tempfile.mkdtemp()
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24"],
                            pass_fds=[write], stderr=subprocess.DEVNULL)
    os.close(write)
    display = os.read(read, 16).decode().strip()
    env = dict(os.environ, DISPLAY=":" + display, QT_QPA_PLATFORM="xcb",
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", HOME=scratch,
               XDG_CONFIG_HOME=scratch + "/config", XDG_DATA_HOME=scratch + "/data",
               XDG_STATE_HOME=scratch + "/state", XDG_CACHE_HOME=scratch + "/cache")
    env.pop("WAYLAND_DISPLAY", None)
    copy = os.path.join(scratch, "notes.vel")
    with open(notes, "rb") as source, open(copy, "wb") as target:
        target.write(source.read())
    pyatspi.Registry.getDesktop(0)  # starts the accessibility bus before Vel looks for it
    app = None
    program = subprocess.Popen([vel, copy], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        app = wait_for(vel_app)
        check(app is not None, "Vel is on the AT-SPI bus")
        if app is None:
            return 1
        lst = wait_for(lambda: find(app, lambda a: a.getRoleName() == "list"))
        check(lst is not None and lst.name == "Note titles", "the title list is a named list")
        if lst is None:
            return 1
        got = wait_for(lambda: items(lst) if lst.childCount > 0 else None) or []
        titles = [name for _, name, _ in got]
        check(len(got) >= 2, "one item per title: %s" % titles)
        check(all(role == "list item" for role, _, _ in got), "every item is a list item")
        check(titles == sorted(titles, key=str.lower), "the items are in title order")
        check([s for _, _, s in got].count(True) == 1 and got[0][2], "the first title is selected")
        editor = find(app, lambda a: a.getRoleName() == "text" and a.name == "Note text")
        check(editor is not None, "the editor is a text named 'Note text'")
        check(editor is not None and editor.description == titles[0],
              "the editor's description is the current title")

        # Keys, as a user presses them: Shift+Tab to the list, Down to the next title.
        focused = []
        pyatspi.Registry.registerEventListener(
            lambda e: focused.append(e.source.name) if e.detail1 else None,
            "object:state-changed:focused")
        xenv = dict(env)
        subprocess.run(["xdotool", "search", "--sync", "--name", "Vel", "windowactivate", "--sync"],
                       env=xenv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)
        for key in ("shift+Tab", "Down"):
            subprocess.run(["xdotool", "key", key], env=xenv, timeout=20)
            time.sleep(0.3)
        moved = wait_for(lambda: items(lst)[1][2] and not items(lst)[0][2], timeout=10)
        check(bool(moved), "Down selects the second title")
        deadline = time.time() + 5
        while time.time() < deadline and titles[1] not in focused:
            pyatspi.Registry.pumpQueuedEvents()
            time.sleep(0.1)
        check(titles[1] in focused, "the focus event names the second title (%s)" % focused)
    finally:
        program.terminate()
        try:
            program.wait(10)
        except subprocess.TimeoutExpired:
            program.kill()
        xvfb.terminate()
        xvfb.wait()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
