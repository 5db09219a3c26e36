"""A Python host: loads the module with ctypes, runs its dialog offscreen (answered by the
driver), once with a failure thrown inside the loop, checks that its C locale came through,
and ends by sys.exit without unloading the module.

Usage: python3 exit_host.py MODULE DRIVER. Run under LANG=de_DE.UTF-8. Exits 0 on success,
1 on a failed check, 77 where that locale is not there."""
import ctypes
import locale
import sys


def main():
    module = ctypes.CDLL(sys.argv[1])
    driver = ctypes.CDLL(sys.argv[2])
    driver.DriverLastMessage.restype = ctypes.c_char_p
    module.DLLGetTextureFileName.restype = ctypes.c_char_p
    libc = ctypes.CDLL(None)
    libc.setlocale.restype = ctypes.c_char_p
    try:
        locale.setlocale(locale.LC_ALL, "de_DE.UTF-8")
        german = True
    except locale.Error:
        german = False
    locale.setlocale(locale.LC_ALL, "C")

    failed = []
    for disturb, fail in ((1, 0), (0, 1), (0, 0)):
        before = driver.DriverDialogsAnswered()
        driver.DriverStart(disturb, fail)
        result = module.DLLInitialization(4, 3)
        driver.DriverStop()
        if result != -1 or driver.DriverDialogsAnswered() <= before:
            failed.append("run %d %d: %d" % (disturb, fail, result))
        if libc.setlocale(locale.LC_ALL, None) != b"C" or locale.localeconv()["decimal_point"] != ".":
            failed.append("locale after run %d %d: %s" % (disturb, fail, libc.setlocale(locale.LC_ALL, None)))
        if fail and b"injected failure" not in driver.DriverLastMessage():
            failed.append("message: %r" % driver.DriverLastMessage())
    if module.DLLGetTextureFileName() != b"":
        failed.append("a texture after cancelled runs")
    for line in failed:
        print(line, file=sys.stderr)
    if failed:
        sys.exit(1)
    sys.exit(0 if german else 77)


main()
