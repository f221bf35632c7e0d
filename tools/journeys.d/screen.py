"""The X screen as the user sees it, grabbed straight from the server: for clocks that must not depend
on the program being measured (no WebDriver, no script inside the page)."""

import ctypes
import ctypes.util
import time

Z_PIXMAP = 2
ALL_PLANES = ctypes.c_ulong(0xFFFFFFFF)


class _XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, as far as reading the pixels needs.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


def _xlib():
    path = ctypes.util.find_library("X11")
    if not path:
        raise OSError("libX11 is not installed")
    lib = ctypes.CDLL(path)
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XDefaultRootWindow.restype = ctypes.c_ulong
    lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    lib.XGetImage.restype = ctypes.POINTER(_XImage)
    lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    lib.XFree.argtypes = [ctypes.c_void_p]
    lib.XSetWindowBackground.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
    lib.XClearWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return lib


class Screen:
    """One connection to the display; `dark(box)` samples a region's green channel."""

    def __init__(self, display):
        self.x = _xlib()
        self.display = self.x.XOpenDisplay(display.encode())
        if not self.display:
            raise OSError(f"cannot open display {display}")
        self.root = self.x.XDefaultRootWindow(self.display)

    def whiten(self):
        """Paints the screen's background white, so that only what programs draw is dark on it."""
        self.x.XSetWindowBackground(self.display, self.root, 0xFFFFFF)
        self.x.XClearWindow(self.display, self.root)
        self.x.XSync(self.display, 0)

    def grab(self, box):
        """The region's pixels as bytes, four per pixel (blue, green, red, unused), rows packed."""
        x, y, w, h = box
        image = self.x.XGetImage(self.display, self.root, x, y, w, h, ALL_PLANES, Z_PIXMAP)
        if not image:
            raise OSError("XGetImage failed")
        try:
            ximage = image.contents
            if ximage.bits_per_pixel != 32:
                raise OSError(f"a screen of {ximage.bits_per_pixel} bits per pixel")
            raw = ctypes.string_at(ximage.data, ximage.bytes_per_line * ximage.height)
            if ximage.bytes_per_line != 4 * w:
                raw = b"".join(raw[r * ximage.bytes_per_line:r * ximage.bytes_per_line + 4 * w] for r in range(h))
            return raw
        finally:
            self.x.XFree(image.contents.data)
            self.x.XFree(image)

    def close(self):
        self.x.XCloseDisplay(self.display)


def rgb_rows(display, box):
    """What the display shows over a box (left, top, width, height): its rows, three bytes a pixel."""
    screen = Screen(display)
    try:
        raw = screen.grab(box)
    finally:
        screen.close()
    width, height = box[2], box[3]
    rgb = bytearray(width * height * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = raw[2::4], raw[1::4], raw[0::4]
    stride = width * 3
    return [bytes(rgb[r * stride:(r + 1) * stride]) for r in range(height)]


# 1 for a dark green channel, 0 otherwise; text and lines on paper are dark in every channel.
_DARK = bytes(1 if v < 128 else 0 for v in range(256))
SAMPLE_STEP = 7  # pixels between samples: a glyph's stem is wider, so text is always hit


def dark_samples(raw):
    """The green channel of every SAMPLE_STEP-th pixel, mapped to 1 where dark."""
    return raw[1::4 * SAMPLE_STEP].translate(_DARK)


def film(screen, box, until, interval=0.05):
    """Grabs the region every `interval` seconds until `until()` is true; answers [(time, samples)]
    with times from the moment of the call."""
    started = time.monotonic()
    frames = []
    while True:
        at = time.monotonic()
        frames.append((at - started, dark_samples(screen.grab(box))))
        if until(at - started, frames):
            return frames
        time.sleep(max(0.0, interval - (time.monotonic() - at)))


def overlap(a, b):
    """How many samples are dark in both."""
    return int.from_bytes(a, "little").__and__(int.from_bytes(b, "little")).bit_count()


def without(a, b):
    """a's dark samples that are not dark in b."""
    x = int.from_bytes(a, "little")
    return (x & ~int.from_bytes(b, "little")).to_bytes(len(a), "little")


def first_ink(frames, before, share=0.9):
    """The time of the first frame that shows at least `share` of the last frame's new dark samples
    (those not dark on the screen `before` the program started) in their places: the page's ink as
    it stays, not a placeholder or a spinner elsewhere."""
    final = without(frames[-1][1], before)
    wanted = final.count(1) * share
    for at, samples in frames:
        if overlap(without(samples, before), final) >= wanted:
            return at
    return frames[-1][0]



def give_keys_to(display, text):
    """Binds each Hebrew letter of `text` that no key of the keyboard types to a free key code of its
    own, for as long as the X server runs. xdotool types a letter without a key by remapping a spare
    key for that one press and back again; a window that reads the press after the map has changed
    back gets another letter or none, which a busy page does. A few free codes stay free for it."""
    lib = _xlib()
    lib.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    lib.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    lib.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
    lib.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    # Hebrew letters have keysyms of their own (hebrew_aleph is 0xce0), which xdotool looks for.
    letters = {0xCE0 + ord(c) - 0x5D0 for c in text if "\u05d0" <= c <= "\u05ea"}
    if not letters:
        return
    dpy = lib.XOpenDisplay(display.encode())
    if not dpy:
        raise OSError(f"cannot open display {display}")
    try:
        low, high = ctypes.c_int(), ctypes.c_int()
        lib.XDisplayKeycodes(dpy, ctypes.byref(low), ctypes.byref(high))
        count = high.value - low.value + 1
        per = ctypes.c_int()
        mapping = lib.XGetKeyboardMapping(dpy, low.value, count, ctypes.byref(per))
        table = [[mapping[k * per.value + i] for i in range(per.value)] for k in range(count)]
        lib.XFree(mapping)
        bound = {symbol for row in table for symbol in row}
        free = [low.value + k for k, row in enumerate(table) if not any(row)]
        for symbol, code in zip(sorted(letters - bound), free[:-4]):
            row = (ctypes.c_ulong * 2)(symbol, symbol)
            lib.XChangeKeyboardMapping(dpy, code, 2, row, 1)
        lib.XSync(dpy, 0)
    finally:
        lib.XCloseDisplay(dpy)
