#!/usr/bin/env python3
"""play_plw.py TUNE.PLW [PREFIX]: plays a compiled tune through the player
library from Python (ctypes), showing the phase it plays, until it ends.

The library is the one the system knows (ctypes.util.find_library, once the
package is installed) or, given PREFIX, the one installed there
(PREFIX/lib/libplw.so.1). Exit code 0 when the tune played to its end, 1
when it cannot be loaded (the reason on standard error)."""
import ctypes
import ctypes.util
import os
import sys
import time


class PlimaStatus(ctypes.Structure):
    _fields_ = [("Playing", ctypes.c_ubyte), ("Linked", ctypes.c_ubyte),
                ("Speed", ctypes.c_ubyte), ("Position", ctypes.c_ushort),
                ("BeginPos", ctypes.c_ushort), ("EndPos", ctypes.c_ushort),
                ("Ended", ctypes.c_ubyte), ("HasEnd", ctypes.c_ubyte),
                ("Length", ctypes.c_uint), ("Played", ctypes.c_uint)]


def library(prefix):
    if prefix:
        for libdir in ("lib", os.path.join("lib", "x86_64-linux-gnu")):
            path = os.path.join(prefix, libdir, "libplw.so.1")
            if os.path.exists(path):
                return ctypes.CDLL(path)
    name = ctypes.util.find_library("plw")
    if name is None:
        sys.exit("play_plw.py: libplw is not installed: give the prefix it is in")
    return ctypes.CDLL(name)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: play_plw.py TUNE.PLW [PREFIX]")
    plw = library(sys.argv[2] if len(sys.argv) == 3 else None)
    plw.PlimaError.restype = ctypes.c_char_p
    plw.PlimaVersion.restype = ctypes.c_long
    if not plw.LoadPlimaFile(os.fsencode(sys.argv[1])):
        print("play_plw.py:", plw.PlimaError().decode(), file=sys.stderr)
        return 1
    status = PlimaStatus()
    plw.GetPlimaStatus(ctypes.byref(status))
    seconds = status.Length * 65536 / 1193182
    version = plw.PlimaVersion()
    print("libplw %d.%d.%d: playing %s (%s)" % (
        version // 10000, version // 100 % 100, version % 100, sys.argv[1],
        "%.1f s" % seconds if status.HasEnd else "for ever"))
    plw.LinkPlima(1)
    if plw.PlimaError():
        print("play_plw.py:", plw.PlimaError().decode(), file=sys.stderr)
    plw.SetPlima(1)
    try:
        while plw.GetPlimaStatus(ctypes.byref(status)) and status.Playing:
            print("\rphase %4u of %4u" % (status.Position, status.EndPos), end="", flush=True)
            time.sleep(0.05)
    except KeyboardInterrupt:
        pass
    print()
    ended = bool(status.Ended)
    plw.SetPlima(0)
    plw.LinkPlima(0)
    return 0 if ended else 1


if __name__ == "__main__":
    sys.exit(main())
