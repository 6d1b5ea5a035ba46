"""End-to-end tests of Quorrin.exe and Mabble.exe under Wine, as a person uses them.

Run in the Windows stage's Debian tree (scripts/windows-e2e.sh does, a step of
scripts/windows.sh): Xvfb and openbox for a
desktop (wine_desktop.py), Wine with its X11 driver unmanaged so that Wine draws the frame as
Windows does, xdotool to type and click, and probe.exe (built beside the
programs) to read the windows as Windows knows them.

    WINDOWS_BUILD=/path/to/build-windows/x86_64 python3 -m unittest test_wine

Screenshots go to $SCREENSHOTS (default: <build>/screenshots).
"""

import json
import os
import shutil
import subprocess
import sys
import time
import unittest
from pathlib import Path

import wine_desktop

BUILD = Path(os.environ.get("WINDOWS_BUILD", "")).resolve()
ARCH = BUILD.name
SCREENSHOTS = Path(os.environ.get("SCREENSHOTS", str(BUILD / "screenshots")))
PREFIX_TEMPLATE = Path(os.environ.get("WINE_PREFIX_TEMPLATE", "/root/prefix64"))

# Quorrin's stored layout (evaluator/Form1.form): the client-area boxes.
STORED = {
    "Input": (202, 32, 24, 13),
    "Expression": (190, 75, 51, 13),
    "edit1": (53, 48, 313, 21),
    "edit2": (53, 90, 313, 21),
    "Evaluate": (181, 120, 73, 33),
}
NEUTRAL = "    result"


class Desktop(wine_desktop.Desktop):
    """The shared desktop, with a Wine prefix of its own in its folder, whose screen has `dpi` pixels to the inch (the
    scale Windows' display settings give: 144 is 150 %)."""

    def __init__(self, dpi=96):
        super().__init__("wine-e2e-", dpi=dpi)

    def start(self):
        super().start()
        # A copy of the prepared prefix (windows-e2e.sh made it: unmanaged X11
        # driver, fonts in windows/Fonts), so that no run sees another's state.
        shutil.copytree(PREFIX_TEMPLATE, self.prefix, symlinks=True)
        if self.dpi != 96:
            # The desktop's density (LogPixels) before Wine's session starts: Wine gives a monitor the density its
            # desktop process read as it started, and a per-monitor-aware program that monitor's. Written into a
            # running session, the programs would measure at the new density but show on a 96-dpi monitor.
            command = ["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                       "/d", str(self.dpi), "/f"]
            subprocess.run(command, env=self.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True,
                           timeout=120)
            subprocess.run(["wineserver", "-k"], env=self.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            subprocess.run(["wineserver", "-w"], env=self.env(), timeout=60)
        self.boot()


DESKTOP = Desktop()


def setUpModule():
    if not (BUILD / "Quorrin.exe").exists():
        raise RuntimeError(f"no Quorrin.exe in {BUILD}; set WINDOWS_BUILD to a folder of scripts/build.sh windows")
    SCREENSHOTS.mkdir(parents=True, exist_ok=True)
    DESKTOP.start()


def tearDownModule():
    DESKTOP.stop()


def probe(*args):
    # A probe that does not answer in time (Wine busy starting a program), or
    # answers with something cut short, tells nothing; those who wait for
    # something ask again.
    try:
        result = subprocess.run(["wine", str(BUILD / "probe.exe"), *args], env=DESKTOP.env(), capture_output=True,
                                text=True, timeout=20)
        return json.loads(result.stdout) if result.stdout.strip() else None
    except (subprocess.TimeoutExpired, json.JSONDecodeError):
        return None


def xdotool(*args):
    subprocess.run(["xdotool", *args], env=DESKTOP.env(), check=True, timeout=30)


def screenshot(name, box=None):
    path = SCREENSHOTS / f"{ARCH}-{name}.png"
    command = ["import", "-window", "root"]
    if box:
        command += ["-crop", "{2}x{3}+{0}+{1}".format(*box)]
    subprocess.run(command + ["+repage", str(path)], env=DESKTOP.env(), check=True, timeout=30)
    return path


def small_icon(program):
    """The opaque pixels of `program`'s 16 px icon, as its build rendered it
    for the .ico (the size a title bar shows at 96 dpi): {(x, y): RGB bytes}."""
    found = sorted(BUILD.glob(f"**/{program}_resources/icon-16.png"))
    if not found:
        raise AssertionError(f"no {program}_resources/icon-16.png in {BUILD}; build {program}.exe there first "
                             "(scripts/build.sh windows-tests)")
    path = found[0]
    rgba = subprocess.run(["convert", str(path), "-depth", "8", "rgba:-"], capture_output=True, check=True,
                          timeout=30).stdout
    return {(i % 16, i // 16): rgba[4 * i:4 * i + 3] for i in range(256) if rgba[4 * i + 3] == 255}


def title_bar_shows(path, window, icon):
    """Whether the screenshot at `path` shows `icon` (small_icon) in the left
    part of the title bar of `window` (its "outer" and "client" rectangles).
    Looked for where it is drawn, since Wine tells another process neither a
    window's icons (WM_GETICON) nor its class's."""
    left, top, width = window["outer"][0], window["outer"][1], window["outer"][2] // 3
    height = window["client"][1] - top
    strip = subprocess.run(["convert", str(path), "-crop", f"{width}x{height}+{left}+{top}", "+repage", "-depth", "8",
                            "rgb:-"], capture_output=True, check=True, timeout=30).stdout

    def at(x, y):
        for (dx, dy), rgb in icon.items():
            i = 3 * ((y + dy) * width + x + dx)
            if strip[i:i + 3] != rgb:
                return False
        return True

    return any(at(x, y) for y in range(height - 15) for x in range(width - 15))


def assert_title_bar_icon(test, name, box, program):
    """The box's title bar shows `program`'s icon: screenshots `name` until it
    does, for a few seconds (the box may still be painting)."""
    icon = small_icon(program)
    test.assertGreater(len(icon), 128, f"{program}'s icon is mostly transparent: too little to look for")
    wait_for(lambda: title_bar_shows(screenshot(name), box, icon), f"{program}'s icon in the box's title bar", 5)
    # Windows draws no icon in the title bar of a window with a modal frame,
    # whatever icon it holds.
    test.assertFalse(box["exstyle"] & 0x1, "the box has a modal frame (WS_EX_DLGMODALFRAME)")


def wait_for(condition, what, timeout=20):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.1)


def press_ok_until_the_box_goes():
    """Presses the box's OK, again while it is still there: a probe that Wine is too busy to start in time presses
    nothing."""
    def gone():
        if probe("boxes") == []:
            return True
        probe("press-ok")
        return False
    wait_for(gone, "the box to close")


class Program:
    """One run of a program, started as a user starts it (or through `start`)."""

    def __init__(self, name, *, show=None):
        exe = BUILD / f"{name}.exe"
        # With a show command, started as a shell starts it (probe.exe waits
        # for it and ends with its exit code).
        command = ["wine", str(exe)] if show is None else ["wine", str(BUILD / "probe.exe"), "launch", str(show),
                                                            "Z:" + str(exe).replace("/", "\\")]
        self.process = subprocess.Popen(command, env=DESKTOP.env(), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)

    def window(self, visible=True, timeout=20):
        def found():
            windows = probe("windows", "TForm1")
            if windows and (windows[0]["visible"] or not visible):
                return windows[0]
            return None

        return wait_for(found, "the main window", timeout)

    def exit_code(self, timeout=20):
        return self.process.wait(timeout)

    def kill(self):
        if self.process.poll() is None:
            probe("syscommand", "TForm1", "close")
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def child(window, cls, index=0, text=None):
    matches = [c for c in window["children"] if c["class"] == cls and (text is None or c["text"] == text)]
    return matches[index]


def verdict(window):
    # The label inside Bevel1, wherever its caption.
    return next(c["text"] for c in window["children"] if c["class"] == "Static" and c["rect"][1] == 192)


def edits(window):
    # Upper first: the input, then the expression.
    return sorted((c for c in window["children"] if c["class"] == "Edit"), key=lambda c: c["rect"][1])


class QuorrinTest(unittest.TestCase):
    def setUp(self):
        self.program = Program("Quorrin")
        self.addCleanup(self.program.kill)
        self.win = self.program.window()
        wait_for(lambda: probe("focus")["class"] == "Edit", "the first edit to take the focus")

    def current(self):
        return probe("windows", "TForm1")[0]

    def click(self, box):
        x = self.win["client"][0] + box[0] + box[2] // 2
        y = self.win["client"][1] + box[1] + box[3] // 2
        xdotool("mousemove", str(x), str(y), "click", "1")

    def test_window_and_controls_where_stored(self):
        self.assertEqual(self.win["outer"], [334, 136, 428, 281])
        self.assertEqual(self.win["caption"], "Form1")
        self.assertEqual(self.win["owner_class"], "TApplication")
        self.assertEqual(self.win["owner_caption"], "Quorrin")
        self.assertFalse(self.win["exstyle"] & 0x40000, "the form must not have a taskbar button of its own")
        self.assertFalse(self.win["hscroll"] or self.win["vscroll"])
        upper, lower = edits(self.win)
        self.assertEqual(tuple(upper["rect"]), STORED["edit1"])
        self.assertEqual(tuple(lower["rect"]), STORED["edit2"])
        self.assertEqual((upper["text"], lower["text"]), ("android", "a*o?d"))
        self.assertEqual(tuple(child(self.win, "Button")["rect"]), STORED["Evaluate"])
        self.assertEqual(tuple(child(self.win, "Static", text="Input")["rect"]), STORED["Input"])
        self.assertEqual(tuple(child(self.win, "Static", text="Expression")["rect"]), STORED["Expression"])
        res = child(self.win, "Static", text=NEUTRAL)
        self.assertEqual(res["rect"][:2], [155, 192])
        # The verdict's stand-in face keeps the place the layout gave it.
        self.assertLessEqual(abs(res["rect"][2] - 80), 3)
        self.assertLessEqual(abs(res["rect"][3] - 26), 2)
        # The X window is the outer window: Wine draws the frame.
        geometry = subprocess.run(["xdotool", "search", "--name", "^Form1$", "getwindowgeometry"], env=DESKTOP.env(),
                                  capture_output=True, text=True).stdout
        self.assertIn("Position: 334,136", geometry)
        self.assertIn("Geometry: 428x281", geometry)
        screenshot("quorrin", self.win["outer"])

    def test_first_edit_has_the_focus_with_its_text_selected(self):
        focus = probe("focus")
        self.assertEqual((focus["class"], focus["text"], focus["selection"]), ("Edit", "android", [0, 7]))
        # So the first key typed replaces it.
        xdotool("type", "--delay", "30", "x")
        self.assertEqual(edits(self.current())[0]["text"], "x")

    def type_into(self, which, text):
        """Types `text` into the focused edit, its text selected, until the edit
        holds it. xdotool types a character that no key of the keyboard map
        makes (é) by mapping a spare key to it for a moment; a loaded machine
        can let Wine read the map before or after that moment, and the key then
        arrives as another character. Such a miss is the typing's, not the
        program's: the text is typed again, at most three times."""
        held = None
        for _ in range(3):
            if text:
                xdotool("type", "--delay", "20", text)
            else:
                xdotool("key", "BackSpace")
            try:
                return wait_for(lambda: edits(self.current())[which]["text"] == text, "the typed text", 3)
            except AssertionError:
                held = edits(self.current())[which]["text"]
                xdotool("key", "ctrl+a")
        self.fail(f"typing {text!r} with xdotool gave {held!r} three times")

    def evaluate(self, text_input, expression, key="Return"):
        self.click(STORED["edit1"])
        xdotool("key", "ctrl+a")
        self.type_into(0, text_input)
        xdotool("key", "Tab")  # enters the expression with its text selected
        self.type_into(1, expression)
        xdotool("key", "Tab")
        time.sleep(0.2)  # as a person's next key comes
        xdotool("key", key)
        return wait_for(lambda: (v := verdict(self.current())) != NEUTRAL and v, "a verdict")

    def test_verdicts_typed_as_a_person_types(self):
        cases = [
            ("android", "a*o?d", "ACCEPTED"),
            ("abc", "a*", "ACCEPTED"),
            ("a*", "abc", "REJECTED"),
            ("", "*", "ACCEPTED"),
            ("", "a", "REJECTED"),
            ("ab", "?*?", "ACCEPTED"),
            ("a", "A", "REJECTED"),
            ("\u00e9t\u00e9", "?t?", "ACCEPTED"),
        ]
        for text_input, expression, expected in cases:
            with self.subTest(input=text_input, expression=expression):
                got = self.evaluate(text_input, expression, key="space" if expected == "REJECTED" else "Return")
                self.assertEqual(got, expected)
                upper, lower = edits(self.current())
                self.assertEqual((upper["text"], lower["text"]), (text_input, expression))
        screenshot("quorrin-verdict", self.win["outer"])

    def test_editing_resets_the_verdict_and_moving_the_caret_does_not(self):
        self.click(STORED["Evaluate"])
        wait_for(lambda: verdict(self.current()) == "ACCEPTED", "ACCEPTED")
        self.click(STORED["edit2"])
        xdotool("key", "End", "Left", "shift+Home")
        time.sleep(0.3)
        self.assertEqual(verdict(self.current()), "ACCEPTED")
        xdotool("key", "End", "BackSpace")
        wait_for(lambda: verdict(self.current()) == NEUTRAL, "the neutral caption")

    def test_enter_in_an_edit_and_escape_do_nothing(self):
        xdotool("key", "Return", "Escape", "KP_Enter")
        self.click(STORED["edit2"])
        xdotool("key", "Return", "Escape")
        time.sleep(0.5)
        now = self.current()
        self.assertTrue(now["visible"])
        self.assertEqual(verdict(now), NEUTRAL)

    def test_tab_and_shift_tab_cycle_through_the_edits_and_the_button(self):
        seen = []
        for _ in range(4):
            xdotool("key", "Tab")
            time.sleep(0.2)
            focus = probe("focus")
            seen.append((focus["class"], focus["text"]))
        self.assertEqual(seen, [("Edit", "a*o?d"), ("Button", "Evaluate"), ("Edit", "android"), ("Edit", "a*o?d")])
        # Entered with Tab, an edit's whole text is selected.
        self.assertEqual(probe("focus")["selection"], [0, 5])
        xdotool("key", "shift+Tab")
        time.sleep(0.2)
        self.assertEqual(probe("focus")["text"], "android")
        xdotool("key", "shift+Tab")
        time.sleep(0.2)
        self.assertEqual(probe("focus")["class"], "Button")

    def test_ctrl_a_selects_all(self):
        self.click(STORED["edit1"])
        xdotool("key", "ctrl+a")
        time.sleep(0.2)
        self.assertEqual(probe("focus")["selection"], [0, 7])
        self.assertEqual(edits(self.current())[0]["text"], "android")

    def test_expression_that_does_not_fit_shows_the_error_box_and_the_program_goes_on(self):
        self.click(STORED["edit2"])
        xdotool("key", "ctrl+a")
        xdotool("type", "--delay", "5", "*" * 334)
        xdotool("key", "Tab", "Return")
        box = wait_for(lambda: (b := probe("boxes")) and b[0]["active"] and b[0], "the error box")
        assert_title_bar_icon(self, "quorrin-error", box, "Quorrin")
        self.assertEqual(box["caption"], "Quorrin")
        self.assertIn("1002 transitions", box["text"])
        self.assertEqual(box["buttons"], ["OK"])
        self.assertTrue(box["icon"])
        self.assertEqual(box["owner_class"], "TForm1")
        press_ok_until_the_box_goes()
        now = self.current()
        self.assertTrue(now["visible"])
        self.assertEqual(verdict(now), NEUTRAL)
        self.assertEqual(len(edits(now)[1]["text"]), 334)
        # It still evaluates.
        self.assertEqual(self.evaluate("abc", "a*"), "ACCEPTED")

    def test_the_verdict_is_announced_and_editing_is_not(self):
        # What a screen reader hears: a live-region change from the verdict
        # when Evaluate sets it (each time, the same verdict again too), none
        # when editing brings back the neutral caption. (Wine hands out no
        # accessible objects to other processes, so the names and roles
        # annotated on the controls cannot be read here.)
        listener = subprocess.Popen(["wine", str(BUILD / "probe.exe"), "listen", "4000"], env=DESKTOP.env(),
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.assertEqual(json.loads(listener.stdout.readline()), {"listening": True})
        self.click(STORED["Evaluate"])
        wait_for(lambda: verdict(self.current()) == "ACCEPTED", "ACCEPTED")
        self.click(STORED["Evaluate"])
        time.sleep(0.3)
        self.click(STORED["edit1"])
        xdotool("type", "--delay", "30", "x")
        wait_for(lambda: verdict(self.current()) == NEUTRAL, "the neutral caption")
        events = json.loads(listener.communicate(timeout=30)[0])
        live = [(e["class"], e["text"]) for e in events if e["event"] == 0x8019]  # EVENT_OBJECT_LIVEREGIONCHANGED
        self.assertEqual(live, [("Static", "ACCEPTED"), ("Static", "ACCEPTED")])

    def test_a_window_smaller_than_its_controls_scrolls(self):
        probe("resize", "TForm1", "300", "200")
        wait_for(lambda: (w := self.current())["hscroll"] or w["vscroll"], "scroll bars")
        now = self.current()
        self.assertEqual(now["outer"][2:], [300, 200])
        self.assertEqual(tuple(edits(now)[0]["rect"]), STORED["edit1"], "resizing moves no control")
        screenshot("quorrin-scrolled", now["outer"])

    def test_minimise_to_the_taskbar_button_and_restore(self):
        probe("syscommand", "TForm1", "minimize")
        wait_for(lambda: (w := probe("windows", "TForm1")[0]) and not w["visible"] and w["owner_iconic"],
                 "the program minimised to its taskbar button")
        probe("syscommand", "TApplication", "restore")
        back = wait_for(lambda: (w := probe("windows", "TForm1")[0])["visible"] and w, "the window back")
        self.assertEqual(back["outer"], [334, 136, 428, 281])
        self.assertFalse(back["owner_iconic"])

    def test_every_close_ends_with_exit_code_0(self):
        xdotool("key", "alt+F4")
        self.assertEqual(self.program.exit_code(), 0)
        for target in ("TForm1", "TApplication"):
            with self.subTest(closed_through=target):
                program = Program("Quorrin")
                program.window()
                probe("syscommand", target, "close")
                self.assertEqual(program.exit_code(), 0)


def ink(box):
    """The bounding box [x, y, width, height] of what is drawn in `box` (screen pixels) other than its background,
    the colour of its top left pixel; None when nothing is."""
    shot = subprocess.run(["import", "-window", "root", "-crop", "{2}x{3}+{0}+{1}".format(*box), "+repage", "-depth",
                           "8", "ppm:-"], env=DESKTOP.env(), capture_output=True, check=True, timeout=30).stdout
    # A binary PPM: "P6", width, height, maximum value, each after white space, then RGB triples.
    fields, offset = [], 0
    while len(fields) < 4:
        while shot[offset:offset + 1].isspace():
            offset += 1
        end = offset
        while not shot[end:end + 1].isspace():
            end += 1
        fields.append(shot[offset:end])
        offset = end
    width, height = int(fields[1]), int(fields[2])
    if fields[0] != b"P6" or fields[3] != b"255":
        raise RuntimeError(f"ImageMagick's import gave no 8-bit binary PPM ({fields}); is ImageMagick installed whole?")
    pixels = shot[offset + 1:]
    background = pixels[0:3]
    xs, ys = [], []
    for y in range(height):
        for x in range(width):
            i = 3 * (y * width + x)
            if sum(abs(a - b) for a, b in zip(pixels[i:i + 3], background)) > 96:
                xs.append(x)
                ys.append(y)
    if not xs:
        return None
    return [min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1]


class ScaledDesktopTest(unittest.TestCase):
    """A desktop at 150 %: the stored layout is in 96-dpi pixels, and the monitor's density scales the whole window,
    outer bounds, controls and fonts alike, the program being aware of each monitor's density (so Wine does not
    stretch it)."""

    DPI = 144
    # The verdict's caption as drawn at 96 dpi, measured once.
    unscaled_caption = None

    @classmethod
    def setUpClass(cls):
        if ScaledDesktopTest.unscaled_caption is None:
            ScaledDesktopTest.unscaled_caption = cls.caption_ink(Program("Quorrin"), "quorrin-96dpi-caption")
        global DESKTOP
        cls.unscaled = DESKTOP
        DESKTOP = Desktop(cls.DPI)
        try:
            DESKTOP.start()
        except BaseException:
            DESKTOP.stop()
            DESKTOP = cls.unscaled
            raise

    @classmethod
    def tearDownClass(cls):
        global DESKTOP
        DESKTOP.stop()
        DESKTOP = cls.unscaled
        # The unscaled desktop's Wine session ended while unused, and the first program of a new session can take
        # longer than a test waits for its window: one is started here and closed.
        started = time.monotonic()
        program = Program("Quorrin")
        try:
            program.window(timeout=90)
        finally:
            program.kill()
        print(f"(the unscaled desktop's session started again in {time.monotonic() - started:.1f} s)",
              file=sys.stderr)

    @staticmethod
    def caption_ink(program, name=None):
        """The verdict label's box and the ink of its caption in it (a screenshot of both named `name`); the
        program is closed afterwards."""
        try:
            win = program.window()
            wait_for(lambda: probe("focus")["class"] == "Edit", "the first edit to take the focus")
            box = child(win, "Static", text=NEUTRAL)["rect"]
            on_screen = [win["client"][0] + box[0], win["client"][1] + box[1], box[2], box[3]]
            # A few pixels around the box, within the bevel around it, so that what spills over shows.
            margin = [on_screen[0] - 4, on_screen[1] - 4, on_screen[2] + 8, on_screen[3] + 8]
            drawn = ink(margin)
            if name:
                screenshot(name, margin)
            return box, drawn and [drawn[0] - 4, drawn[1] - 4, drawn[2], drawn[3]]
        finally:
            program.kill()

    def setUp(self):
        self.program = Program("Quorrin")
        self.addCleanup(self.program.kill)
        self.win = self.program.window()
        wait_for(lambda: probe("focus")["class"] == "Edit", "the first edit to take the focus")
        self.dpi = probe("dpi", "TForm1")

    def assertScaled(self, got, stored, what, ratio=1.0):
        wanted = [round(v * ratio * self.DPI / 96) for v in stored]
        self.assertTrue(all(abs(g - w) <= 2 for g, w in zip(got, wanted)), f"{what}: {got}, not about {wanted}")

    def text_ratio(self):
        """The form font's text height as the program gets it from Wine, in logical pixels, over the 13 the form
        was laid out with: the density rule scales the controls by it. The edits show the form font, and a
        single-line edit's formatting rectangle is one line of it high."""
        lines = {rect[3] for rect in self.dpi["edit_lines"]}
        self.assertEqual(len(lines), 1, f"both edits show the form font: {self.dpi}")
        return int(lines.pop() * 96 / self.DPI + 0.5) / 13

    def test_the_monitor_has_the_desktops_density(self):
        # Otherwise the scaled tests below would prove nothing.
        self.assertEqual((self.dpi["window"], self.dpi["monitor_effective"], self.dpi["system"]),
                         (self.DPI, self.DPI, self.DPI), f"Wine's densities: {self.dpi}")
        self.assertEqual(self.dpi["awareness"], 2, "the window is aware of its monitor's density, so Wine does "
                         f"not stretch it: {self.dpi}")

    def test_the_whole_window_scales_and_the_verdict_still_comes(self):
        screenshot(f"quorrin-{self.DPI}dpi", self.win["outer"])
        self.assertScaled(self.win["outer"], (334, 136, 428, 281), "the outer bounds")
        # The X window is the outer window, as Windows placed it.
        geometry = subprocess.run(["xdotool", "search", "--name", "^Form1$", "getwindowgeometry"], env=DESKTOP.env(),
                                  capture_output=True, text=True).stdout
        position = [int(v) for v in geometry.split("Position: ")[1].split()[0].split(",")]
        size = [int(v) for v in geometry.split("Geometry: ")[1].split()[0].split("x")]
        self.assertScaled(position + size, (334, 136, 428, 281), "the X window")
        # The controls: times the scale, and times the text-height ratio of the font the program gets. On a scaled
        # desktop the program asks for outline faces only, so that MS Sans Serif's bitmaps, which have sizes of
        # their own, do not shrink the text: Wine 10 then measures 13 logical pixels at 150 % and 200 %; Wine 8
        # still hands out its 20-pixel MS Sans Serif at 200 % (10 logical), and the density rule follows it.
        ratio = self.text_ratio()
        if self.DPI == 144:
            self.assertEqual(ratio, 1, f"the form font measures at the desktop's scale: {self.dpi}")
        upper, lower = edits(self.win)
        # An edit's height is its font's: a line and its borders.
        line = self.dpi["edit_lines"][0][3]
        for edit, stored, what in ((upper, STORED["edit1"], "the upper edit"),
                                   (lower, STORED["edit2"], "the lower edit")):
            self.assertScaled(edit["rect"][:3], stored[:3], what, ratio)
            self.assertGreaterEqual(edit["rect"][3], line + 2, f"{what} is a line of its font high: {edit['rect']}")
        button = child(self.win, "Button")
        self.assertScaled(button["rect"], STORED["Evaluate"], "the button", ratio)
        self.assertScaled(child(self.win, "Static", text="Input")["rect"][:2], STORED["Input"][:2], "the label Input",
                          ratio)
        self.assertScaled(child(self.win, "Static", text=NEUTRAL)["rect"][:2], (155, 192), "the verdict", ratio)
        if ratio == 1:
            self.assertFalse(self.win["hscroll"] or self.win["vscroll"],
                             f"a scaled window shows all its controls: {json.dumps(self.win)}")
        # The button takes a click where it shows.
        box = button["rect"]
        xdotool("mousemove", str(self.win["client"][0] + box[0] + box[2] // 2),
                str(self.win["client"][1] + box[1] + box[3] // 2), "click", "1")
        label = wait_for(lambda: next((c for c in probe("windows", "TForm1")[0]["children"]
                                       if c["class"] == "Static" and c["text"] == "ACCEPTED"), None), "the verdict")
        self.assertScaled(label["rect"][:2], (155, 192), "the verdict's place", ratio)
        screenshot(f"quorrin-{self.DPI}dpi-verdict", self.win["outer"])

    def test_the_verdicts_caption_is_drawn_at_the_scale_within_its_box(self):
        # Drawn in a font made at the monitor's density, not a 96-dpi one stretched or left small: its ink is the
        # 96-dpi ink times the scale, and it stays within the label's box (none spills into the margin around it).
        box, drawn = self.caption_ink(self.program, f"quorrin-{self.DPI}dpi-caption")
        unscaled_box, unscaled = ScaledDesktopTest.unscaled_caption
        self.assertIsNotNone(unscaled, "the verdict's caption is drawn at 96 dpi")
        self.assertIsNotNone(drawn, f"the verdict's caption is drawn at {self.DPI} dpi")
        scale = self.DPI / 96 * self.text_ratio()
        # Within 3 pixels or 6 %: how a stand-in face is fitted to its place differs a little between densities.
        for name, got, base in (("width", drawn[2], unscaled[2]), ("height", drawn[3], unscaled[3])):
            self.assertLessEqual(abs(got - base * scale), max(3, 0.06 * base * scale),
                                 f"the caption's ink {name}: {got}, not about {base} x {scale:g} (ink {drawn} in "
                                 f"{box}; at 96 dpi {unscaled} in {unscaled_box})")
        self.assertTrue(drawn[0] >= 0 and drawn[1] >= 0 and drawn[0] + drawn[2] <= box[2] and
                        drawn[1] + drawn[3] <= box[3], f"the caption's ink {drawn} lies within its box {box}")


class DoubleScaledDesktopTest(ScaledDesktopTest):
    DPI = 192


class ShowCommandTest(unittest.TestCase):
    def test_other_show_commands_open_at_the_stored_place(self):
        for show in (1, 2, 6, 10):
            with self.subTest(show=show):
                program = Program("Mabble", show=show)
                window = program.window()
                self.assertEqual(window["outer"], [203, 224, 696, 480])
                self.assertFalse(window["zoomed"] or window["iconic"] or window["owner_iconic"])
                program.kill()

    def test_started_maximised(self):
        program = Program("Mabble", show=3)  # SW_SHOWMAXIMIZED
        self.addCleanup(program.kill)
        window = wait_for(lambda: (w := probe("windows", "TForm1")) and w[0]["zoomed"] and w[0], "a maximised window")
        self.assertTrue(window["visible"])
        screenshot("mabble-maximised")

    def test_started_minimised_shows_its_window_at_the_stored_place_once_restored(self):
        program = Program("Quorrin", show=7)  # SW_SHOWMINNOACTIVE
        self.addCleanup(program.kill)
        window = program.window(visible=False)
        time.sleep(1)
        window = probe("windows", "TForm1")[0]
        self.assertFalse(window["visible"])
        self.assertTrue(window["owner_iconic"])
        probe("syscommand", "TApplication", "restore")
        back = wait_for(lambda: (w := probe("windows", "TForm1")[0])["visible"] and w, "the window shown")
        self.assertEqual(back["outer"], [334, 136, 428, 281])
        self.assertFalse(back["zoomed"])


class MabbleTest(unittest.TestCase):
    def test_empty_window_at_its_stored_place_that_never_scrolls(self):
        program = Program("Mabble")
        self.addCleanup(program.kill)
        window = program.window()
        self.assertEqual(window["outer"], [203, 224, 696, 480])
        self.assertEqual(window["caption"], "Form1")
        self.assertEqual(window["owner_caption"], "Mabble")
        self.assertEqual(window["children"], [])
        screenshot("mabble", window["outer"])
        xdotool("key", "Escape", "Return", "F1")
        probe("resize", "TForm1", "120", "90")
        time.sleep(0.5)
        window = probe("windows", "TForm1")[0]
        self.assertTrue(window["visible"])
        self.assertFalse(window["hscroll"] or window["vscroll"])
        probe("syscommand", "TForm1", "close")
        self.assertEqual(program.exit_code(), 0)


class MissingDescriptionTest(unittest.TestCase):
    def test_application_error_and_exit_code_1(self):
        program = Program("MissingForm")
        box = wait_for(lambda: (b := probe("boxes")) and b[0]["active"] and b[0], "the Application Error box")
        assert_title_bar_icon(self, "missing-form", box, "MissingForm")
        self.assertEqual(box["caption"], "Application Error")
        self.assertIn("Resource TForm2 not found", box["text"])
        self.assertTrue(box["icon"])
        self.assertEqual(probe("windows", "TForm2"), [])
        press_ok_until_the_box_goes()
        self.assertEqual(program.exit_code(), 1)


if __name__ == "__main__":
    unittest.main()
