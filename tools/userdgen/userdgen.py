#!/usr/bin/env python3
"""Generates resources/Skins/UserDengColor_3.userd, the user light-mode template.

The template gives each profile four per-key colour schemes (Aurora, Ember,
Glacier, Stealth). Every scheme colours each key of the on-screen grid by its
place on a full-size board, so gradients run across the rows and columns and
WASD and the arrows can stand out.

Usage: tools/userdgen/userdgen.py resources/Skins/UserDengColor_3.userd

Entries are "red,green,blue,mark" under the key's colour position; the mark is
1 exactly where a key shows the scheme's base colour ("jcolor"), as the
program computes it. Only the generated file is shipped; run this again after
changing a scheme and commit both.
"""
import sys


# The 104 grid keys (key index) and their colour positions, both in the key grid's position order.
GRID_KEYS = [
    0x01E, 0x030, 0x02E, 0x020, 0x012, 0x021, 0x022, 0x023, 0x017, 0x024, 0x025, 0x026, 0x032,
    0x031, 0x018, 0x019, 0x010, 0x013, 0x01F, 0x014, 0x016, 0x02F, 0x011, 0x02D, 0x015, 0x02C,
    0x002, 0x003, 0x004, 0x005, 0x006, 0x007, 0x008, 0x009, 0x00A, 0x00B, 0x01C, 0x001, 0x00E,
    0x00F, 0x039, 0x00C, 0x00D, 0x01A, 0x01B, 0x02B, 0x027, 0x028, 0x029, 0x033, 0x034, 0x035,
    0x03B, 0x03C, 0x03D, 0x03E, 0x03F, 0x040, 0x041, 0x042, 0x043, 0x044, 0x057, 0x058, 0x137,
    0x045, 0x152, 0x153, 0x147, 0x14F, 0x149, 0x151, 0x148, 0x150, 0x14B, 0x14D, 0x046, 0x03A,
    0x15D, 0x01D, 0x11D, 0x02A, 0x036, 0x038, 0x138, 0x15B, 0x15C, 0x04F, 0x050, 0x051, 0x04B,
    0x04C, 0x04D, 0x047, 0x048, 0x049, 0x052, 0x145, 0x11C, 0x053, 0x135, 0x037, 0x04A, 0x04E
]
COLOUR_POS = [
    61, 86, 84, 63, 43, 64, 65, 66, 48, 67, 68, 69, 88, 87, 49, 50, 41, 44, 62, 45, 47, 85, 42,
    83, 46, 82, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 73, 0, 33, 40, 103, 31, 32, 51, 52, 53,
    70, 71, 20, 89, 90, 91, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 34, 54, 35, 55, 36,
    56, 95, 115, 114, 116, 15, 60, 106, 100, 108, 80, 93, 102, 104, 101, 199, 97, 98, 99, 77,
    78, 79, 57, 58, 59, 118, 37, 109, 119, 38, 39, 107, 110
]
assert len(GRID_KEYS) == 104 and len(COLOUR_POS) == 104

# Physical place (column in key units, row) of every grid key on a full-size board.
PLACE = {0x001: (0, 0)}
for i, k in enumerate([0x3B,0x3C,0x3D,0x3E]): PLACE[k] = (2 + i, 0)
for i, k in enumerate([0x3F,0x40,0x41,0x42]): PLACE[k] = (6.5 + i, 0)
for i, k in enumerate([0x43,0x44,0x57,0x58]): PLACE[k] = (11 + i, 0)
PLACE.update({0x137: (15.25, 0), 0x046: (16.25, 0), 0x045: (17.25, 0)})
PLACE[0x029] = (0, 1)
for i in range(12): PLACE[0x002 + i] = (1 + i, 1)
PLACE.update({0x00E: (13.5, 1), 0x152: (15.25, 1), 0x147: (16.25, 1), 0x149: (17.25, 1),
              0x145: (18.5, 1), 0x135: (19.5, 1), 0x037: (20.5, 1), 0x04A: (21.5, 1)})
PLACE[0x00F] = (0.25, 2)
for i in range(12): PLACE[0x010 + i] = (1.5 + i, 2)
PLACE.update({0x02B: (13.75, 2), 0x153: (15.25, 2), 0x14F: (16.25, 2), 0x151: (17.25, 2),
              0x047: (18.5, 2), 0x048: (19.5, 2), 0x049: (20.5, 2), 0x04E: (21.5, 2.5)})
PLACE[0x03A] = (0.4, 3)
for i in range(11): PLACE[0x01E + i] = (1.75 + i, 3)
PLACE.update({0x01C: (13.4, 3), 0x04B: (18.5, 3), 0x04C: (19.5, 3), 0x04D: (20.5, 3)})
PLACE[0x02A] = (0.6, 4)
for i in range(10): PLACE[0x02C + i] = (2.25 + i, 4)
PLACE.update({0x036: (13.1, 4), 0x148: (16.25, 4), 0x04F: (18.5, 4), 0x050: (19.5, 4),
              0x051: (20.5, 4), 0x11C: (21.5, 4.5)})
PLACE.update({0x01D: (0.1, 5), 0x15B: (1.4, 5), 0x038: (2.6, 5), 0x039: (6.5, 5), 0x138: (10.4, 5),
              0x15C: (11.6, 5), 0x15D: (12.9, 5), 0x11D: (14.1, 5), 0x14B: (15.25, 5),
              0x150: (16.25, 5), 0x14D: (17.25, 5), 0x052: (19.0, 5), 0x053: (20.5, 5)})
assert all(k in PLACE for k in GRID_KEYS), [hex(k) for k in GRID_KEYS if k not in PLACE]

# Extra keys: G1-G5 down the left edge, Fn beside the right Win key.
EXTRA = {74: (-1.5, 1), 94: (-1.5, 2), 75: (-1.5, 3), 96: (-1.5, 4), 76: (-1.5, 5), 105: (12.3, 5)}
G_KEYS = {74, 94, 75, 96, 76}
FN = 105

entries = [(pos, PLACE[key], key) for key, pos in zip(GRID_KEYS, COLOUR_POS)]
entries += [(pos, place, None) for pos, place in EXTRA.items()]
assert len({p for p, _, _ in entries}) == len(entries) == 110

WASD = {0x011, 0x01E, 0x01F, 0x020}
ARROWS = {0x148, 0x14B, 0x150, 0x14D}
MAX_X = 21.5

def lerp(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))

def ramp(stops, t):
    t = min(max(t, 0.0), 1.0) * (len(stops) - 1)
    i = min(int(t), len(stops) - 2)
    return lerp(stops[i], stops[i + 1], t - i)

# Aurora: a diagonal sweep from green through blue to violet, white WASD.
def aurora(pos, place, key):
    x, y = place
    if key in WASD: return (255, 255, 255)
    if pos in G_KEYS or pos == FN: return (0, 255, 170)
    return ramp([(0, 255, 140), (0, 190, 255), (90, 70, 255), (190, 40, 255)], (x + 1.5 + y * 0.6) / (MAX_X + 4.5))

# Ember: rows from yellow at the top to deep red at the bottom, yellow WASD.
def ember(pos, place, key):
    x, y = place
    if key in WASD: return (255, 230, 0)
    if pos in G_KEYS or pos == FN: return (255, 120, 0)
    return ramp([(255, 200, 40), (255, 110, 0), (230, 30, 0), (150, 0, 0)], y / 5.0)

# Glacier: ice blue deepening to the right, white F-row, cyan WASD and arrows.
def glacier(pos, place, key):
    x, y = place
    if key in WASD or key in ARROWS: return (0, 255, 255)
    if y == 0: return (235, 245, 255)
    if pos in G_KEYS or pos == FN: return (120, 200, 255)
    return ramp([(200, 235, 255), (80, 170, 255), (20, 90, 255)], (x + 1.5) / (MAX_X + 1.5))

STEALTH_BASE = (24, 24, 32)
# Stealth: near-black keys with red Esc, WASD and arrows.
def stealth(pos, place, key):
    if key in WASD or key in ARROWS or key == 0x001: return (255, 30, 30)
    if pos in G_KEYS: return (120, 0, 0)
    return STEALTH_BASE

SCHEMES = [
    ("Aurora", aurora, (12, 12, 36), (0, 255, 170)),
    ("Ember", ember, (40, 0, 0), (255, 120, 0)),
    ("Glacier", glacier, (200, 235, 255), (0, 255, 255)),
    ("Stealth", stealth, STEALTH_BASE, (255, 30, 30)),
]

def render():
    """The template's text: header, mode in use, the four names, then each scheme."""
    lines = ["; Tarvelon user light-mode template: four per-key colour schemes.",
             "; Copied to each profile's own file on first start and by Default.",
             "; [ModeN] keys are colour positions: red,green,blue,base-colour mark.",
             "", "[PRESENTMODE]", "mode=0", "", "[MODENAME]"]
    for i, (name, *_rest) in enumerate(SCHEMES):
        lines.append("%d=%s" % (i, name))
    for i, (name, colour_of, base, paint) in enumerate(SCHEMES):
        lines += ["", "[Mode%d]" % i, "tool=0", "jcolor=%d,%d,%d" % base, "color=%d,%d,%d" % paint]
        for pos, place, key in sorted(entries):
            c = colour_of(pos, place, key)
            mark = 1 if c == base else 0
            lines.append("%d=%d,%d,%d,%d" % (pos, c[0], c[1], c[2], mark))
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: userdgen.py OUTPUT.userd")
    with open(sys.argv[1], "w", newline="\n") as out:
        out.write(render())


if __name__ == "__main__":
    main()
