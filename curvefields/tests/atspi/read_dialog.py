#!/usr/bin/python3
"""The Qt dialog as a screen reader meets it, through AT-SPI.

Starts the built program in a scratch add-on folder on a private X server and a private
session bus with the AT-SPI registry, then reads from it what Orca would: the buttons'
names, the picture's name and description, the focused cell of the grid with its row and
states, and the events that tell of a state switched and a row moved.

Usage: read_dialog.py PROGRAM. Exits 0 when every check holds, 1 on a failure, 77 (a
skip) with the reason when the machine cannot run a session bus, the registry or X.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
SETTINGS = (b"HEAD|Data field|Label|Show\r\n"
            b"RAD|Radius|R|On\r\n"
            b"LEN|Length|L|Off\r\n"
            b"TAN|Tangent|T|On\r\n"
            b"EXT|External|E|Off\r\n")


def skip(reason):
    print("SKIP: " + reason)
    sys.exit(SKIP)


def start_x():
    """A private X server on a free display, once it takes connections. Two servers that
    start at once may pick one display, and one of them then ends: try again."""
    for _ in range(5):
        server, display = start_x_once()
        if server is not None:
            time.sleep(0.3)
            if server.poll() is None and subprocess.run(["xdpyinfo", "-display", display], stdout=subprocess.DEVNULL,
                                                        stderr=subprocess.DEVNULL).returncode == 0:
                return server, display
            server.kill()
            server.wait()
    skip("Xvfb did not start")


def start_x_once():
    read_end, write_end = os.pipe()
    # -noreset: the server otherwise resets as xdpyinfo leaves, and turns the dialog away.
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                               "-noreset"],
                              pass_fds=[write_end], stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as ready:
        display = ready.readline().strip()
    if not display:
        server.kill()
        server.wait()
        return None, None
    return server, ":" + display


def outside(program):
    """Checks what the test needs, then runs it again inside a private session bus."""
    for tool in ("Xvfb", "xdpyinfo", "dbus-run-session", "xdotool"):
        if not shutil.which(tool):
            skip(tool + " is not installed")
    if not os.path.exists("/usr/libexec/at-spi-bus-launcher"):
        skip("at-spi2-core is not installed")
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        skip("python3-pyatspi is not installed")
    server, display = start_x()
    try:
        env = dict(os.environ, DISPLAY=display)
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        env.pop("AT_SPI_BUS_ADDRESS", None)
        inside = subprocess.run(["dbus-run-session", "--", "/usr/bin/python3", __file__, "--inside", program],
                                env=env, timeout=120)
        return inside.returncode
    finally:
        server.kill()
        server.wait()


class Failures:
    def __init__(self):
        self.count = 0

    def check(self, holds, what):
        print(("ok    " if holds else "FAIL  ") + what)
        if not holds:
            self.count += 1


def inside(program):
    import pyatspi
    from gi.repository import GLib

    folder = tempfile.mkdtemp(prefix="curvefields-atspi-")
    try:
        os.makedirs(os.path.join(folder, "bin", "Settings"))
        shutil.copy(program, os.path.join(folder, "bin", "curvefields"))
        with open(os.path.join(folder, "bin", "Settings", "CvDisp.cfg"), "wb") as settings:
            settings.write(SETTINGS)
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                   QT_ACCESSIBILITY="1", LANG="C.UTF-8")
        dialog = subprocess.Popen([os.path.join(folder, "bin", "curvefields")], env=env, cwd=folder)
        try:
            return read(dialog, pyatspi, GLib)
        finally:
            dialog.kill()
            dialog.wait()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def find_all(node, test, found=None, depth=0):
    found = [] if found is None else found
    if node is None or depth > 12:
        return found
    if test(node):
        found.append(node)
    for i in range(node.childCount):
        try:
            find_all(node.getChildAtIndex(i), test, found, depth + 1)
        except Exception:  # an object gone while walking
            pass
    return found


def application(pyatspi, seconds=20):
    deadline = time.time() + seconds
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name in ("curvefields", "Horizontal Design Options"):
                frames = find_all(app, lambda n: n.getRole() == pyatspi.ROLE_FRAME or n.name == "Curve Data Fields")
                if frames:
                    return app
        time.sleep(0.2)
    return None


def focused_cell(app, pyatspi):
    cells = find_all(app, lambda n: n.getRole() == pyatspi.ROLE_TABLE_CELL and
                     n.getState().contains(pyatspi.STATE_FOCUSED))
    return cells[0] if len(cells) == 1 else None


def keys(*names):
    subprocess.run(["xdotool", "search", "--sync", "--name", "^Curve Data Fields$", "windowfocus", "--sync"],
                   check=True, stdout=subprocess.DEVNULL)
    if names:
        subprocess.run(["xdotool", "key", "--delay", "80"] + list(names), check=True)


def heard_after(pyatspi, GLib, action, wanted, seconds=8):
    """Runs action and listens for name changes until every text in wanted was told."""
    heard = []

    def on_event(event):
        heard.append(event.source.name if event.source is not None else "")
        if all(w in heard for w in wanted):
            pyatspi.Registry.stop()

    pyatspi.Registry.registerEventListener(on_event, "object:property-change:accessible-name")
    GLib.idle_add(lambda: action() and False)
    GLib.timeout_add(seconds * 1000, lambda: pyatspi.Registry.stop() and False)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(on_event, "object:property-change:accessible-name")
    return heard


def read(dialog, pyatspi, GLib):
    failures = Failures()
    app = application(pyatspi)
    if app is None:
        if dialog.poll() is not None:
            print("FAIL  the dialog ended with status %d" % dialog.returncode)
            return 1
        skip("the dialog never reached the AT-SPI registry")
    time.sleep(0.5)

    buttons = {n.name: n for n in find_all(app, lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON)}
    for name in ("OK", "Cancel", "Move up", "Move down"):
        button = buttons.get(name)
        failures.check(button is not None, "a button named %r" % name)
        if button is not None:
            # Qt gives the tip as the description of a widget that has none of its own.
            failures.check(button.description == name, "%r has the tip %r" % (name, button.description))
    pictures = find_all(app, lambda n: n.name == "Curve diagram")
    failures.check(len(pictures) == 1, "one object named 'Curve diagram'")
    if pictures:
        failures.check("selection colour" in pictures[0].description, "the picture is described")

    tables = find_all(app, lambda n: n.getRole() == pyatspi.ROLE_TABLE)
    failures.check(len(tables) == 1 and tables[0].name == "Fields",
                   "the grid is named 'Fields' (%r)" % [t.name for t in tables])
    failures.check(len(find_all(app, lambda n: n.name == "Curve data fields")) == 1,
                   "one object named 'Curve data fields', the panel")

    cell = focused_cell(app, pyatspi)
    failures.check(cell is not None, "one focused cell at the start")
    if cell is not None:
        failures.check(cell.name == "Radius", "the focused cell reads 'Radius' (%r)" % cell.name)
        failures.check(cell.description == "Radius, R, On", "its row reads 'Radius, R, On' (%r)" % cell.description)
        failures.check(cell.getState().contains(pyatspi.STATE_SELECTED), "the focused cell is selected")

    # A press on row 2's state, "Off", then Space to switch it: the new state is told as it
    # happens.
    cells = find_all(app, lambda n: n.getRole() == pyatspi.ROLE_TABLE_CELL and n.name == "Off")
    failures.check(len(cells) == 2, "two cells read 'Off'")
    if not cells:
        return 1
    x, y, width, height = cells[0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    keys()
    subprocess.run(["xdotool", "mousemove", "--sync", str(x + width // 2), str(y + height // 2), "click", "1"],
                   check=True)
    time.sleep(0.5)
    cell = focused_cell(app, pyatspi)
    failures.check(cell is not None and cell.name == "Off" and cell.description == "Length, L, Off",
                   "row 2's state cell is focused and reads 'Length, L, Off'")
    heard = heard_after(pyatspi, GLib, lambda: keys("space"), ["On"])
    failures.check("On" in heard, "the switch to 'On' is told (heard %r)" % heard)
    cell = focused_cell(app, pyatspi)
    failures.check(cell is not None and cell.description == "Length, L, On", "row 2 now reads 'Length, L, On'")

    # Row 3 up with the Up button: both rows' new texts are told, and the moved row is the
    # focused one again.
    keys("Down")
    time.sleep(0.3)
    heard = heard_after(pyatspi, GLib, lambda: keys("Tab", "space"), ["Tangent", "Length"])
    failures.check("Tangent" in heard and "Length" in heard, "the move is told (heard %r)" % heard)
    time.sleep(0.3)
    cell = focused_cell(app, pyatspi)
    failures.check(cell is not None and cell.description == "Tangent, T, On",
                   "the moved row is focused and reads 'Tangent, T, On' (%r)" %
                   (cell.description if cell is not None else None))

    # Back into the label column (Up gave the focus back to the grid when it turned off):
    # Qt tells the label's cell, under its column's title, with its row's text, whose label
    # it is, while the editor stands on it.
    keys("Left")
    time.sleep(0.5)
    cell = focused_cell(app, pyatspi)
    failures.check(cell is not None and cell.name == "T" and cell.description == "Tangent, T, On",
                   "the label cell is focused and reads 'T', 'Tangent, T, On' (%r)" %
                   (((cell.name, cell.description) if cell is not None else None),))
    return 1 if failures.count else 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--inside":
        sys.exit(inside(sys.argv[2]))
    if len(sys.argv) != 2:
        sys.exit("usage: read_dialog.py PROGRAM")
    sys.exit(outside(os.path.abspath(sys.argv[1])))
