#!/usr/bin/env python3
"""Makes the interface faces the program compiles in, as TrueType files named as the program asks.

Raleway, Oswald, Barlow (OFL) and Droid Sans Mono (Apache 2.0) are the published faces of the
npm registry's font packages (scripts/npm-fonts.txt, which scripts/setup.sh installs): their WOFF
files become TrueType files. Open DIN (fonts-opendin), Roboto (fonts-roboto-unhinted) and Bebas
Neue (fonts-bebas-neue) come from Debian. The tiny pixel face Volter (Goldfish) has no free
source: a free Debian face (Noto Mono) stands in for it under its name. Every face is cut to the
characters the interface draws and carries the family and style the font registry is asked for.
The fontsource packages' files carry no hinting instructions, on which FreeType's own auto-hinter widens
every glyph at interface sizes (captions sized for the hinted release faces no longer fit), so
ttfautohint gives them the TrueType instructions the release files carry.

    make-interface-fonts.py OUTPUT_FOLDER NPM_MODULES_FOLDER
"""
import shutil
import subprocess
import sys
from pathlib import Path

from fontTools import subset
from fontTools.ttLib import TTFont

DEJAVU = Path("/usr/share/fonts/truetype/dejavu")
NOTO = Path("/usr/share/fonts/truetype/noto")
ROBOTO = Path("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf")
OPEN_DIN = Path("/usr/share/fonts/truetype/opendin/OSP-DIN.ttf")
BEBAS = Path("/usr/share/fonts/opentype/bebas-neue/BebasNeue-Regular.otf")


def fontsource(modules, family, weight):
    """The Latin WOFF file of a weight of an npm font package."""
    return modules / "@fontsource" / family / "files" / "{}-latin-{}-normal.woff".format(family, weight)


def faces(modules):
    """output file, source, legacy family (name 1), legacy style (name 2), typographic family and
    style (names 16 and 17, or None)"""
    return [
        ("Raleway-Bold.ttf", fontsource(modules, "raleway", 700), "Raleway", "Bold", None),
        ("DroidSansMono.ttf", modules / "typeface-droid-sans-mono" / "files" / "droid-sans-mono-latin-400.woff",
         "Droid Sans Mono", "Regular", None),
        ("Oswald-DemiBold.ttf", fontsource(modules, "oswald", 600), "Oswald", "DemiBold", None),
        ("Oswald-Regular.ttf", fontsource(modules, "oswald", 400), "Oswald Regular", "Regular", None),
        # FreeType reports the typographic names, so the registry finds "Barlow" "SemiBold".
        ("Barlow-SemiBold.ttf", fontsource(modules, "barlow", 600), "Barlow SemiBold", "Regular", ("Barlow", "SemiBold")),
        ("Volter-Goldfish.ttf", NOTO / "NotoMono-Regular.ttf", "Volter (Goldfish)", "Regular", None),
        # Open DIN has one weight; the panels register it as both of their DIN faces.
        ("DIN-Bold.ttf", OPEN_DIN, "DIN", "Bold", None),
        ("DIN-Black.ttf", OPEN_DIN, "DIN", "Black", None),
    ]

# Debian ships Bebas Neue itself (fonts-bebas-neue), filed under the one family and style the
# program asks for. Without the package a condensed bold DejaVu face stands in under its name.
BEBAS_STAND_IN = DEJAVU / "DejaVuSansCondensed-Bold.ttf"


# The interface draws Latin text only: the faces keep Latin-1, the dashes, quotes, bullet,
# ellipsis and the music signs, which keeps the compiled-in data small.
UNICODES = list(range(0x20, 0x7F)) + list(range(0xA0, 0x180)) + [
    0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC, 0x2122, 0x266D, 0x266F]


HINTED = {"Raleway-Bold.ttf", "Oswald-DemiBold.ttf", "Oswald-Regular.ttf", "Barlow-SemiBold.ttf"}


def hint(target):
    """Gives the file TrueType instructions (ttfautohint), leaving its names as they are."""
    tool = shutil.which("ttfautohint")
    if tool is None:
        sys.exit("ttfautohint is missing (scripts/setup.sh installs it)")
    unhinted = target.with_suffix(".unhinted.ttf")
    target.replace(unhinted)
    subprocess.run([tool, "--no-info", str(unhinted), str(target)], check=True)
    unhinted.unlink()


def rename(source, target, family, style, typographic):
    font = TTFont(str(source), recalcTimestamp=False)
    font.flavor = None   # a WOFF source is written as a plain TrueType file
    options = subset.Options()
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=UNICODES)
    subsetter.subset(font)
    name = font["name"]
    # Only the names the registry and the systems read are kept (copyright, designer, licence):
    # a stand-in keeps no trace of its source family.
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
    if not source.exists():
        sys.exit("missing font source {} (scripts/setup.sh installs the packages)".format(source))
    if not target.exists():
        return True
    newest = max(source.stat().st_mtime, Path(__file__).stat().st_mtime)
    return target.stat().st_mtime < newest


def main():
    out = Path(sys.argv[1])
    modules = Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    for file_name, source, family, style, typographic in faces(modules):
        target = out / file_name
        if stale(target, source):
            rename(source, target, family, style, typographic)
            if file_name in HINTED:
                hint(target)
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
