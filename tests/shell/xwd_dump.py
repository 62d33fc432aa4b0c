"""Reads a window dump written by `xwd` (Z format, 24 or 32 bits a pixel)."""
import struct


class XwdDump:
    def __init__(self, path):
        data = open(path, "rb").read()
        h = struct.unpack(">25I", data[:100])
        header, self.width, self.height = h[0], h[4], h[5]
        self._order, bpp, self._line, ncolors = h[7], h[11], h[12], h[19]
        self._step = bpp // 8
        self._pixels = data[header + 12 * ncolors:]

    def rgb(self, x, y):
        at = y * self._line + self._step * x
        p = self._pixels[at:at + self._step]
        return (p[2], p[1], p[0]) if self._order == 0 else (p[-3], p[-2], p[-1])
