#!/usr/bin/env python3
"""Makes the stand-ins of the interface faces the program carries but Debian does not ship.

Each stand-in is a free Debian face (DejaVu, Noto) whose name table is rewritten to the family and
style the program asks for, so that the font registry finds it under those names. Roboto comes
from Debian itself (fonts-roboto-unhinted) and keeps its names.

    make-standin-fonts.py OUTPUT_FOLDER
"""
import sys
from pathlib import Path

from fontTools import subset
from fontTools.ttLib import TTFont

DEJAVU = Path("/usr/share/fonts/truetype/dejavu")
NOTO = Path("/usr/share/fonts/truetype/noto")
ROBOTO = Path("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf")
# The Oswald faces are narrow: the panels' captions sit 32 px apart and their titles fill boxes
# measured for them, so a condensed face stands in (DejaVu Condensed is still too wide there).
ROBOTO_CONDENSED = Path("/usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Regular.ttf")
URW = Path("/usr/share/fonts/opentype/urw-base35")
BEBAS = Path("/usr/share/fonts/opentype/bebas-neue/BebasNeue-Regular.otf")

# output file, source, legacy family (name 1), legacy style (name 2), typographic family and style
# (names 16 and 17, or None)
FACES = [
    ("Raleway-Bold.ttf", DEJAVU / "DejaVuSans-Bold.ttf", "Raleway", "Bold", None),
    ("DroidSansMono.ttf", DEJAVU / "DejaVuSansMono.ttf", "Droid Sans Mono", "Regular", None),
    ("Oswald-DemiBold.ttf", ROBOTO_CONDENSED.with_name("RobotoCondensed-Bold.ttf"), "Oswald", "DemiBold", None),
    ("Oswald-Regular.ttf", ROBOTO_CONDENSED, "Oswald Regular", "Regular", None),
    ("Barlow-SemiBold.ttf", DEJAVU / "DejaVuSans.ttf", "Barlow SemiBold", "Regular", ("Barlow", "SemiBold")),
    ("Volter-Goldfish.ttf", NOTO / "NotoMono-Regular.ttf", "Volter (Goldfish)", "Regular", None),
    # The panels' DIN faces keep their CFF outlines (OpenType files), from fonts-urw-base35.
    ("DIN-Bold.otf", URW / "NimbusSansNarrow-Bold.otf", "DIN", "Bold", None),
    ("DIN-Black.otf", URW / "NimbusSans-Bold.otf", "DIN", "Black", None),
]

# Debian ships Bebas Neue itself (fonts-bebas-neue), filed under the one family and style the
# program asks for. Without the package a condensed bold DejaVu face stands in under its name.
BEBAS_STAND_IN = DEJAVU / "DejaVuSansCondensed-Bold.ttf"


# The interface draws Latin text only: the stand-ins keep Latin-1, the dashes, quotes, bullet,
# ellipsis and the music signs, which keeps the compiled-in data small.
UNICODES = list(range(0x20, 0x7F)) + list(range(0xA0, 0x180)) + [
    0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC, 0x2122, 0x266D, 0x266F]


def rename(source, target, family, style, typographic):
    font = TTFont(str(source), recalcTimestamp=False)
    options = subset.Options()
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=UNICODES)
    subsetter.subset(font)
    name = font["name"]
    # Only the names the registry and the systems read are kept: no trace of the source family.
    keep = {0, 7, 8, 9, 11, 12, 13, 14}
    name.names = [record for record in name.names if record.nameID in keep]
    full = (typographic[0] + " " + typographic[1]) if typographic else (family + " " + style)
    postscript = full.replace(" ", "-").replace("(", "").replace(")", "")
    entries = {1: family, 2: style, 3: postscript, 4: full, 6: postscript}
    if typographic:
        entries[16], entries[17] = typographic
    for name_id, text in entries.items():
        name.setName(text, name_id, 3, 1, 0x409)
        name.setName(text, name_id, 1, 0, 0)
    if "CFF " in font:
        cff = font["CFF "].cff
        cff.fontNames = [postscript]
        top = cff.topDictIndex[0]
        top.FamilyName, top.FullName = family, full
        for key in ("Notice", "Copyright"):
            if hasattr(top, key):
                setattr(top, key, "")
    font.save(str(target))


def stale(target, source):
    """Made again when missing or older than its source or this script."""
    if not target.exists():
        return True
    newest = max(source.stat().st_mtime, Path(__file__).stat().st_mtime)
    return target.stat().st_mtime < newest


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    for file_name, source, family, style, typographic in FACES:
        target = out / file_name
        if stale(target, source):
            rename(source, target, family, style, typographic)
    bebas = out / "BebasNeue-Regular.otf"
    bebas_source = BEBAS if BEBAS.exists() else BEBAS_STAND_IN
    if stale(bebas, bebas_source):
        rename(bebas_source, bebas, "Bebas Neue", "Regular", None)
    roboto = out / "Roboto-Regular.ttf"
    if stale(roboto, ROBOTO):
        font = TTFont(str(ROBOTO), recalcTimestamp=False)
        subsetter = subset.Subsetter(subset.Options())
        subsetter.populate(unicodes=UNICODES)
        subsetter.subset(font)
        font.save(str(roboto))


if __name__ == "__main__":
    main()
