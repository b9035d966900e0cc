#!/usr/bin/env python3
"""tidewick's checksum and DAT lines, run on the simulated linker and checked with Python's own
zlib and hashlib.

Usage: tidewick_dat_test.py TIDEWICK
"""
import hashlib
import os
import random
import re
import subprocess
import sys
import tempfile
import zlib

MIB = 0x100000
SUMS = re.compile(r"^Size: (\d+) bytes  CRC32: ([0-9A-F]{8})  SHA-1: ([0-9a-f]{40})$")


def game(seed, size):
    data = bytearray(random.Random(seed).randbytes(size))
    data[size - 0x1000:] = b"\xff" * 0x1000  # games end in erased padding, as real ones do
    return bytes(data)


GAME1 = game(1, MIB)
GAME2 = game(2, 2 * MIB)


def crc(data):
    return "%08X" % zlib.crc32(data)


def sha1(data):
    return hashlib.sha1(data).hexdigest()


def rom(name, data, with_sha1=True, with_crc=True, status=None, sha1_text=None, size=None):
    attrs = ['name="%s.ngc"' % name, 'size="%d"' % (len(data) if size is None else size)]
    if with_crc:
        attrs.append('crc="%s"' % crc(data).lower())
    if with_sha1:
        attrs.append('sha1="%s"' % (sha1_text or sha1(data).upper()))
    if status:
        attrs.append('status="%s"' % status)
    return '<game name="%s"><description>%s</description><rom %s/></game>\n' % (
        name, name, " ".join(attrs))


def datafile(*games):
    return ('<?xml version="1.0"?>\n'
            '<!DOCTYPE datafile PUBLIC "-//Logiqx//DTD ROM Management Datafile//EN" '
            '"http://www.logiqx.com/Dats/datafile.dtd">\n'
            "<datafile>\n<header><name>Test</name></header>\n" + "".join(games) +
            "</datafile>\n")


DECOYS = (rom("Decoy A (World)", GAME1[:0x80000]) +
          rom("Decoy B (Japan)", b"\0" * MIB, with_sha1=False))

GOOD = datafile(DECOYS, rom("Game Two (World)", GAME2, status="verified"),
                rom("Game One (Japan) (En)", GAME1))
CRC_ONLY = datafile(DECOYS, rom("Game Two (World)", GAME2, with_sha1=False))
# The right CRC32 and size under a SHA-1 of another dump: the SHA-1 decides.
WRONG_SHA1 = datafile(rom("Game Two (World)", GAME2, sha1_text="0" * 40))
NAMES = datafile('<game name="Evil&#10;Name &#x9b;x"><rom name="e" size="%d" sha1="%s"/></game>'
                 % (len(GAME2), sha1(GAME2)))
LAUGHS = ('<?xml version="1.0"?>\n<!DOCTYPE datafile [\n <!ENTITY a "aaaaaaaaaaaaaaaa">\n' +
          "".join(' <!ENTITY %s "%s">\n' % (chr(ord("b") + i), ("&%s;" % chr(ord("a") + i)) * 16)
                  for i in range(8)) +
          ']>\n<datafile><game name="&i;"><rom name="x" size="1"/></game></datafile>\n')
SECRET = "top secret words\n"
EXTERNAL = ('<?xml version="1.0"?>\n<!DOCTYPE datafile [ <!ENTITY x SYSTEM "secret.txt"> ]>\n'
            '<datafile><game name="&x;"><rom name="x" size="%d" sha1="%s"/></game>'
            '<game name="G"><description>&x;</description></game></datafile>\n'
            % (len(GAME2), sha1(GAME2)))

# name, cartridge, file given beforehand (or None), arguments (DAT files are written first),
# extra environment, the DAT line expected (None: none; a str ending in '...': its start)
CASES = [
    ("a backup matches by SHA-1", GAME2, None, ["/b", "--dat", "good.dat", "out.bin"], {},
     'Matches: "Game Two (World)" (status: verified, by SHA-1)'),
    ("a verify matches by CRC32 and size through CARTDAT", GAME2, GAME2, ["/v", "out.bin"],
     {"CARTDAT": "crc.dat"}, 'Matches: "Game Two (World)" (status: good, by CRC32 and size)'),
    ("a SHA-1 of another dump is no match whatever the CRC32", GAME2, None,
     ["/b", "--dat", "wrong.dat", "out.bin"], {}, 'No match in DAT "wrong.dat" (1 rom)'),
    ("a write of a 1 MiB game read as 4 MiB is an overdump", b"", GAME1 * 4,
     ["/w", "/y", "--dat", "good.dat", "out.bin"], {},
     'Overdump: the first 1048576 bytes match "Game One (Japan) (En)" (status: good, by SHA-1);'
     " the rest repeats them"),
    ("a game on a larger blank flash matches in its first bytes", GAME1 + b"\xff" * 3 * MIB, None,
     ["/b", "--dat", "good.dat", "out.bin"], {},
     'Matches in the first 1048576 bytes: "Game One (Japan) (En)" (status: good, by SHA-1);'
     " the rest is blank (0xFF)"),
    ("nothing matches", GAME2, None, ["/b", "--dat", "decoys.dat", "out.bin"], {},
     'No match in DAT "decoys.dat" (2 roms)'),
    ("--dat wins over CARTDAT", GAME2, None, ["/b", "--dat", "good.dat", "out.bin"],
     {"CARTDAT": "missing.dat"}, 'Matches: "Game Two (World)" (status: verified, by SHA-1)'),
    ("without a DAT only the checksums", GAME2, None, ["/b", "out.bin"], {}, None),
    ("--dat without a name warns and goes on", GAME2, None, ["/b", "out.bin", "--dat"], {}, None),
    ("control characters of a name are not printed", GAME2, None,
     ["/b", "--dat", "names.dat", "out.bin"], {},
     'Matches: "Evil?Name ?x" (status: good, by SHA-1)'),
    # A DAT that cannot be used says why in one line; the backup stands.
    ("a missing DAT", GAME2, None, ["/b", "--dat", "missing.dat", "out.bin"], {},
     'DAT "missing.dat" not used: cannot be read: No such file or directory'),
    ("a folder", GAME2, None, ["/b", "--dat", "folder", "out.bin"], {},
     'DAT "folder" not used: not a regular file'),
    ("a FIFO, which nobody writes", GAME2, None, ["/b", "--dat", "fifo", "out.bin"], {},
     'DAT "fifo" not used: not a regular file'),
    ("an empty file", GAME2, None, ["/b", "--dat", "empty.dat", "out.bin"], {},
     'DAT "empty.dat" not used: line 1: ...'),
    ("a cut-off DAT", GAME2, None, ["/b", "--dat", "cut.dat", "out.bin"], {},
     'DAT "cut.dat" not used: line ...'),
    ("binary garbage", GAME2, None, ["/b", "--dat", "garbage.dat", "out.bin"], {},
     'DAT "garbage.dat" not used: line 1: ...'),
    ("another kind of XML", GAME2, None, ["/b", "--dat", "page.dat", "out.bin"], {},
     'DAT "page.dat" not used: not a datafile (its root element is <html>)'),
    ("entities that expand without end", GAME2, None, ["/b", "--dat", "laughs.dat", "out.bin"],
     {}, 'DAT "laughs.dat" not used: line ...'),
    ("an external entity is not read", GAME2, None, ["/b", "--dat", "external.dat", "out.bin"],
     {}, 'DAT "external.dat" not used: line ...'),
]

DATS = {
    "good.dat": GOOD,
    "crc.dat": CRC_ONLY,
    "wrong.dat": WRONG_SHA1,
    "decoys.dat": datafile(DECOYS),
    "names.dat": NAMES,
    "empty.dat": "",
    "cut.dat": GOOD[:len(GOOD) // 2],
    "garbage.dat": bytes(range(256)).decode("latin-1"),
    "page.dat": "<html><body>Not a DAT</body></html>\n",
    "laughs.dat": LAUGHS,
    "external.dat": EXTERNAL,
    "secret.txt": SECRET,
}


def run_case(tidewick, scratch, case):
    name, cart, given, args, env_extra, want_dat = case
    with tempfile.TemporaryDirectory(dir=scratch) as d:
        for dat, text in DATS.items():
            with open(os.path.join(d, dat), "w", encoding="latin-1") as f:
                f.write(text)
        os.mkdir(os.path.join(d, "folder"))
        os.mkfifo(os.path.join(d, "fifo"))
        if cart:
            with open(os.path.join(d, "cart.bin"), "wb") as f:
                f.write(cart + b"\xff" * (len(cart) < MIB and MIB - len(cart)))
        if given is not None:
            with open(os.path.join(d, "out.bin"), "wb") as f:
                f.write(given)
        env = {k: v for k, v in os.environ.items() if k not in ("LINKSIM_OPTS", "TWKPORT",
                                                                 "CARTDAT")}
        env.update({"LINKSIM": "cart.bin"}, **env_extra)
        p = subprocess.run([tidewick] + args, cwd=d, env=env, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=120)
        out = p.stdout.decode("utf-8", "replace")
        lines = [l for l in re.split(r"[\r\n]", out) if l]
        problems = []
        if p.returncode != 0:
            problems.append("exit code %d" % p.returncode)
        if p.stderr:
            problems.append("standard error: %r" % p.stderr[:300])
        with open(os.path.join(d, "out.bin"), "rb") as f:
            file = f.read()
        with open(os.path.join(d, "cart.bin"), "rb") as f:
            now = f.read()
        if "/b" in args and file != now[:len(file)]:
            problems.append("the backup is not the cartridge")
        # One size line per operation that read or wrote the whole file, each the file's.
        sums = [SUMS.match(l) for l in lines if l.startswith("Size: ")]
        wanted = sum(1 for a in args if a in ("/b", "/v", "/w"))
        if len(sums) != wanted or not all(sums):
            problems.append("size lines %r, wanted %d" % ([l for l in lines if "Size" in l],
                                                          wanted))
        for m in filter(None, sums):
            got = (int(m.group(1)), m.group(2), m.group(3))
            if got != (len(file), crc(file), sha1(file)):
                problems.append("printed %r, Python computes %r"
                                % (got, (len(file), crc(file), sha1(file))))
        dat_lines = [l for l in lines if l.startswith(("Matches", "Overdump", "No match", "DAT "))]
        if want_dat is None:
            if dat_lines:
                problems.append("unexpected DAT lines %r" % dat_lines)
        else:
            expected = [want_dat] * wanted
            ok = len(dat_lines) == wanted and all(
                l.startswith(want_dat[:-3]) if want_dat.endswith("...") else l == want_dat
                for l in dat_lines)
            if not ok:
                problems.append("DAT lines %r, wanted %r" % (dat_lines, expected))
        if "--dat" == args[-1] and "Warning: --dat needs a file name!" not in lines:
            problems.append("no warning for --dat without a name")
        if SECRET.strip() in out:
            problems.append("the external entity's file was read")
        return problems, out


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    tidewick = os.path.abspath(sys.argv[1])
    passed = failed = 0
    with tempfile.TemporaryDirectory() as scratch:
        for case in CASES:
            problems, out = run_case(tidewick, scratch, case)
            if problems:
                failed += 1
                print("FAIL %s: %s" % (case[0], "; ".join(problems)))
                print("    " + out.replace("\r", "\n").replace("\n", "\n    ")[-1500:])
            else:
                passed += 1
                print("ok   %s" % case[0])
    print("%d passed, %d failed" % (passed, failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
