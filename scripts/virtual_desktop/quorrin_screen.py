"""Quorrin's window as the end-to-end tests and the start script see it on screen:
where its controls are, and one running Quorrin that clicks Evaluate and reads the
verdict off the screen."""

from __future__ import annotations

import harness

# Where things are, relative to the top left corner of the client area, in the
# form's own (device-independent) pixels.
VERDICT_AREA = (127, 186, 165, 37)   # inside the sunken frame around the verdict
BUTTON_CENTRE = (181 + 73 // 2, 120 + 33 // 2)
BEVELS = {"Bevel1": (125, 184, 169, 41), "Bevel2": (45, 24, 329, 137)}
STORED_OUTER = harness.Rect(334, 136, 428, 281)
LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"


class QuorrinSession(harness.Session):
    """One running Quorrin with its window found and settled."""

    def __init__(self, desktop: harness.Desktop, executable: str):
        super().__init__(desktop, executable)
        desktop.activate(self.window)
        self.client = desktop.client_rect(self.window)
        self.scale = desktop.scale

    def at(self, x: int, y: int) -> tuple[int, int]:
        """The screen point of the form's point (x, y), on a scaled desktop too."""
        return self.client.x + round(x * self.scale), self.client.y + round(y * self.scale)

    def verdict_rect(self) -> harness.Rect:
        x, y, width, height = VERDICT_AREA
        return self.client.offset(round(x * self.scale), round(y * self.scale), round(width * self.scale),
                                  round(height * self.scale))

    def bevel_edges(self, name: str) -> dict[str, list[tuple[int, int, int]]]:
        """The pixels that differ from the form's background across each edge of a
        bevel, read a few form pixels in from its top left corner, outside in, all
        from one picture of the client area."""
        x, y, width, height = BEVELS[name]
        reach = round(3 * self.scale) + 1
        shown = self.desktop.pixels(self.client)

        def pixel(px: int, py: int) -> tuple[int, int, int]:
            return shown[py - self.client.y][px - self.client.x]

        background = pixel(*self.at(4, 4))
        edges = {}
        for edge, (ex, ey, across) in {"left": (x, y + 6, "x"), "right": (x + width, y + 6, "x"),
                                       "top": (x + 6, y, "y"), "bottom": (x + 6, y + height, "y")}.items():
            px, py = self.at(ex, ey)
            if across == "x":
                row = [pixel(px + d, py) for d in range(-reach, reach)]
            else:
                row = [pixel(px, py + d) for d in range(-reach, reach)]
            edges[edge] = [colour for colour in row if colour != background]
        return edges

    def read_verdict(self) -> str:
        return self.desktop.read_text(self.verdict_rect(), LETTERS)

    def expect_verdict(self, text: str, timeout: float = 10.0) -> None:
        self.desktop.wait_for_text(self.verdict_rect(), text, LETTERS, timeout=timeout)

    def press_button(self) -> None:
        self.desktop.click(*self.at(*BUTTON_CENTRE))
