#!/usr/bin/python3
"""Vel as a screen reader sees it: under a virtual X server, through the AT-SPI bus, the title
list must be a named list with one item per title (the current one selected) and the editor a
named text. Walking the list by keys must move the selection and the focus event with it.

Usage: dbus-run-session -- atspi-check.py VEL NOTES_FILE   (exits 0 on success)
The checks run in a child process of their own, so that the server and Vel end whatever
happens to it (the AT-SPI client library aborts when it loses its bus).
"""
import os
import subprocess
import sys
import tempfile
import time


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


def accessibility_bus_up(timeout=30):
    """Starts the session's accessibility bus and waits until it gives its address."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        answer = subprocess.run(
            ["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
             "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30)
        if answer.returncode == 0 and b"unix:" in answer.stdout:
            return True
        time.sleep(0.5)
    return False


def check(display):
    global pyatspi
    import pyatspi

    failures = []

    def expect(ok, text):
        print(("ok   " if ok else "FAIL ") + text, flush=True)
        if not ok:
            failures.append(text)

    env = dict(os.environ, DISPLAY=display)
    app = wait_for(vel_app)
    expect(app is not None, "Vel is on the AT-SPI bus")
    if app is None:
        return 1
    lst = wait_for(lambda: find(app, lambda a: a.getRoleName() == "list"))
    expect(lst is not None and lst.name == "Note titles", "the title list is a named list")
    if lst is None:
        return 1
    got = wait_for(lambda: items(lst) if lst.childCount > 0 else None) or []
    titles = [name for _, name, _ in got]
    expect(len(got) >= 2, "one item per title: %s" % titles)
    if len(got) < 2:
        return 1
    expect(all(role == "list item" for role, _, _ in got), "every item is a list item")
    expect(titles == sorted(titles, key=str.lower), "the items are in title order")
    expect([s for _, _, s in got].count(True) == 1 and got[0][2], "the first title is selected")
    editor = find(app, lambda a: a.getRoleName() == "text" and a.name == "Note text")
    expect(editor is not None, "the editor is a text named 'Note text'")
    expect(editor is not None and editor.description == titles[0],
           "the editor's description is the current title")

    # Keys, as a user presses them: Shift+Tab to the list, Down to the next title.
    focused = []
    pyatspi.Registry.registerEventListener(
        lambda e: focused.append(e.source.name) if e.detail1 else None,
        "object:state-changed:focused")
    for key in ("shift+Tab", "Down"):
        subprocess.run(["xdotool", "key", key], env=env, timeout=20)
        time.sleep(0.3)
    moved = wait_for(lambda: items(lst)[1][2] and not items(lst)[0][2], timeout=10)
    expect(bool(moved), "Down selects the second title")
    deadline = time.time() + 5
    while time.time() < deadline and titles[1] not in focused:
        pyatspi.Registry.pumpQueuedEvents()
        time.sleep(0.1)
    expect(titles[1] in focused, "the focus event names the second title (%s)" % focused)
    return 1 if failures else 0


def main():
    if sys.argv[1] == "--check":
        return check(sys.argv[2])
    vel, notes = sys.argv[1], sys.argv[2]
    # Directories of its own: the accessibility bus keeps its socket in the cache folder.
    scratch = tempfile.mkdtemp()
    for name in ("CONFIG", "DATA", "STATE", "CACHE"):
        os.environ["XDG_%s_HOME" % name] = os.path.join(scratch, name.lower())
    os.environ["HOME"] = scratch
    if not accessibility_bus_up():
        print("FAIL the accessibility bus did not start")
        return 1
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24"],
                            pass_fds=[write], stderr=subprocess.DEVNULL)
    os.close(write)
    display = ":" + os.read(read, 16).decode().strip()
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", HOME=scratch,
               XDG_CONFIG_HOME=scratch + "/config", XDG_DATA_HOME=scratch + "/data",
               XDG_STATE_HOME=scratch + "/state", XDG_CACHE_HOME=scratch + "/cache")
    env.pop("WAYLAND_DISPLAY", None)
    copy = os.path.join(scratch, "notes.vel")
    with open(notes, "rb") as source, open(copy, "wb") as target:
        target.write(source.read())
    program = subprocess.Popen([vel, copy], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        return subprocess.run([sys.executable, __file__, "--check", display],
                              timeout=90).returncode
    except subprocess.TimeoutExpired:
        print("FAIL the checks did not end")
        return 1
    finally:
        program.terminate()
        try:
            program.wait(10)
        except subprocess.TimeoutExpired:
            program.kill()
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    sys.exit(main())
