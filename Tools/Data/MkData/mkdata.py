#!/usr/bin/python3
"""Builds the client's synthetic game data from descriptions in the tree,
written from the file formats alone (the client's own writers are not used).

  mkdata.py forms DESCRIPTION.json OUT.ini
      A form file from a JSON description:
        {"forms": [{"name": "Dialog", "design": [400, 300],
                    "controls": [{"name": "Ok", "rect": [300, 250, 80, 20],
                                  "anchors": "RB", "min": [0, 0]}, ...]}]}
      "rect" is x, y, width, height, top-down inside the parent at the design
      size; "anchors" (letters B, L, R, T, S) and "min" (minimum width and
      height) may be left out; a form without "design" gets no DefSize.
      Values are written as given, so files the client must refuse can be
      made too.

  mkdata.py strings TEXTS.txt OUTDIR [--packed]
      String files from a list of text ids: TEXTS.txt holds one
      "text id<TAB>text" a line ('#' starts a comment line). Each file
      OUTDIR/strings-K.bin holds the 1024 records of the ids K * 1024 to
      K * 1024 + 1023 (empty texts for the ids not listed); one is written
      for each K that holds a listed id. Records are plain UTF-16, or with
      --packed the fewest bits per character that hold the text.

  mkdata.py pack OUT.dat [--list LIST] [ID[:KEY]=PATH ...]
      A data archive holding each file under its archive file id (and stream
      key, 0 when not given). LIST holds one "ID[:KEY] PATH" a line, PATH
      relative to the list's folder. The archive is written whole, as if
      freshly committed; an existing OUT.dat is replaced.

  mkdata.py images IMAGES.json OUTDIR
      Image files from a list of sheet descriptions (imagefile.py):
        {"images": [{"id": 157942, "size": [64, 64], "cell": [32, 32],
                     "cells": ["#RRGGBBAA", ...], "rest": "#RRGGBBAA",
                     "rle": false}]}
      each written as OUTDIR/ID.tga, a 32-bit TGA of solid cells laid out
      left to right, then top to bottom (run-length coded with "rle").

  mkdata.py client OUT.dat
      The client's data archive from the sources in client/ beside this
      program: the form file 96337 (forms-96337.json: the forms the UI's
      start-up and root frame apply, "SCREEN", "UiRoot" and "UiOptions", and
      the sign-in dialogs' "ActDlgLogin", "ActDlgAuth" and "ActCtlChangeEmail",
      and the pre-game screens' ones, such as "CharCreate-PvpPvm"), and the
      icon sheets of images.json (the rule icons 157942, the message box and
      reconnect icons 144535, the item slot's backgrounds 108152, borders
      108154, key labels 143031, overlay 337391, fixed icon 197730 and
      download placeholder 257172, the skill stat icons 9131), the drawn
      images of artwork.py (the logo, the skins, the item slot's digit
      glyphs 107278 and the loopback goods' icon 61140),
      the loopback world of world.py (the map file 65288 the loopback game
      server sends a character to, and the terrain, sky and shore textures
      and model stand-ins it names), the world map's pictures of
      worldmap.py (row 0's base tiles from 0x3C200 and the map's fixed
      layers from 0x3C100), and the sounds of sounds.py (the login
      music 96693, encoded with lame, the pre-game screens' interface
      sounds, the ambient loops and the scripts that play them, the sound
      categories 175192 and environment presets 175191).

  mkdata.py serve OUTDIR
      The same game data as the loopback file server serves it to the
      client's start-up update: each file as OUTDIR/ID.bin, and
      OUTDIR/files.list holding one "ID ID.bin" a line (the list form of
      pack). Files of an earlier run in OUTDIR are replaced.

Errors in a description or a list are reported with their place, and the
program ends with status 1 without writing the output.
"""
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import artwork  # noqa: E402
import datarchive  # noqa: E402
import formfile  # noqa: E402
import imagefile  # noqa: E402
import sounds  # noqa: E402
import stringfile  # noqa: E402
import world  # noqa: E402
import worldmap  # noqa: E402


class InputError(Exception):
    pass


def write_atomically(path, data):
    tmp = path + ".part"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


# ---------------------------------------------------------------- forms
def forms(description_path, out_path):
    try:
        with open(description_path, encoding="utf-8") as f:
            description = json.load(f)
        sections = formfile.sections_from_description(description)
    except (OSError, ValueError) as e:
        raise InputError("%s: %s" % (description_path, e))
    except (KeyError, TypeError, IndexError) as e:
        raise InputError("%s: not a form description (%s %s)" % (description_path, type(e).__name__, e))
    write_atomically(out_path, formfile.ini_text(sections))


# ---------------------------------------------------------------- strings
def list_lines(path):
    """(line number, line) of a list file's lines that are neither empty
    nor comments."""
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
    except (OSError, ValueError) as e:
        raise InputError("%s: %s" % (path, e))
    return [(number, line) for number, line in enumerate(lines, 1) if line and not line.startswith("#")]


def read_texts(path):
    texts = {}
    for number, line in list_lines(path):
        if "\t" not in line:
            raise InputError("%s:%d: no tab between the text id and the text" % (path, number))
        tid, text = line.split("\t", 1)
        try:
            tid = int(tid)
        except ValueError:
            raise InputError("%s:%d: text id %r is not a number" % (path, number, tid))
        if tid < 0:
            raise InputError("%s:%d: text id %d is negative" % (path, number, tid))
        if tid in texts:
            raise InputError("%s:%d: text id %d is listed twice" % (path, number, tid))
        if any(0xD800 <= ord(c) <= 0xDFFF or ord(c) > 0xFFFF for c in text):
            raise InputError("%s:%d: text %d holds a character beyond 16 bits" % (path, number, tid))
        if 6 + 2 * len(text) > 0xFFFF:
            raise InputError("%s:%d: text %d is too long for a record" % (path, number, tid))
        texts[tid] = text
    return texts


def strings(texts_path, out_dir, packed=False):
    texts = read_texts(texts_path)
    record = stringfile.packed_record if packed else stringfile.plain_record
    os.makedirs(out_dir, exist_ok=True)
    for index in sorted({tid // stringfile.PER_FILE for tid in texts}):
        data = stringfile.string_file(texts, index, record)
        write_atomically(os.path.join(out_dir, "strings-%d.bin" % index), data)


# ---------------------------------------------------------------- images
def read_images(path):
    """{file id: TGA bytes} of a sheet list."""
    try:
        with open(path, encoding="utf-8") as f:
            description = json.load(f)
    except (OSError, ValueError) as e:
        raise InputError("%s: %s" % (path, e))
    images = description.get("images") if isinstance(description, dict) else None
    if not isinstance(images, list):
        raise InputError("%s: no \"images\" list" % path)
    out = {}
    for number, image in enumerate(images):
        where = "%s: image %d" % (path, number)
        if not isinstance(image, dict):
            raise InputError("%s: not an object" % where)
        fid = image.get("id")
        if not isinstance(fid, int) or isinstance(fid, bool) or not 0 < fid < 0x80000000:
            raise InputError("%s: id %r is not a file id" % (where, fid))
        if fid in out:
            raise InputError("%s: file %d is given twice" % (where, fid))
        try:
            out[fid] = imagefile.sheet(image, where)
        except imagefile.ImageError as e:
            raise InputError(str(e))
    return out


def images(list_path, out_dir):
    sheets = read_images(list_path)
    os.makedirs(out_dir, exist_ok=True)
    for fid, data in sorted(sheets.items()):
        write_atomically(os.path.join(out_dir, "%d.tga" % fid), data)


# ---------------------------------------------------------------- pack
def parse_name(name, where):
    fid, _, key = name.partition(":")
    try:
        fid = int(fid, 0)
        key = int(key, 0) if key else 0
    except ValueError:
        raise InputError("%s: %r is not ID or ID:KEY" % (where, name))
    return fid, key


def pack(out_path, list_path, entries):
    named = []  # (id, key, path, where)
    if list_path:
        base = os.path.dirname(os.path.abspath(list_path))
        try:
            with open(list_path, encoding="utf-8") as f:
                lines = f.read().split("\n")
        except (OSError, ValueError) as e:
            raise InputError("%s: %s" % (list_path, e))
        for number, line in enumerate(lines, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = line.split(None, 1)
            where = "%s:%d" % (list_path, number)
            if len(parts) != 2:
                raise InputError("%s: expected ID[:KEY] PATH" % where)
            fid, key = parse_name(parts[0], where)
            named.append((fid, key, os.path.join(base, parts[1]), where))
    for entry in entries:
        name, sep, path = entry.partition("=")
        if not sep or not path:
            raise InputError("argument %r: expected ID[:KEY]=PATH" % entry)
        fid, key = parse_name(name, "argument %r" % entry)
        named.append((fid, key, path, "argument %r" % entry))
    files = {}
    for fid, key, path, where in named:
        if (fid, key) in files:
            raise InputError("%s: file %d stream %d is given twice" % (where, fid, key))
        try:
            with open(path, "rb") as f:
                files[(fid, key)] = f.read()
        except OSError as e:
            raise InputError("%s: %s" % (where, e))
    try:
        data = datarchive.build(files)
    except datarchive.ArchiveError as e:
        raise InputError(str(e))
    write_atomically(out_path, data)


# ---------------------------------------------------------------- client
CLIENT_FORMS = {96337: "forms-96337.json"}
CLIENT_IMAGES = "images.json"
# The English texts (language row 0), written as the row's string files:
# file STRING_FILE_FIRST + K holds the text ids K * 1024 to K * 1024 + 1023.
CLIENT_TEXTS = "texts-en.txt"
# Text id 1 is the empty text (a part of a composed text that shows nothing)
# and 3 the blank (what a field shows with nothing to name); the client knows
# both are empty on purpose.
EMPTY_TEXTS = {1, 3}
# Text ids below this exist in the string tables; this one is "no text", a
# field holding it shows nothing.
TEXT_ID_COUNT = 100298
CLIENT_LANGUAGE_NAMES = "language-names.txt"
STRING_FILE_FIRST = 300000
ROW_FILES = 100  # file ids a language row spans (99 files)
# Placeholders a text may hold; any other "%" must be doubled.
PLACEHOLDER = re.compile(r"%(?:num[1-6]|str[1-3])%|%%")


def language_names(path):
    """{language row: {text id: text}} of the language names, each in its
    own language's row (rows 1 to 10 and 17 hold files)."""
    rows = {}
    for number, line in list_lines(path):
        parts = line.split("\t")
        if len(parts) != 3 or not parts[0].isdigit() or not parts[1].isdigit() or not parts[2]:
            raise InputError("%s:%d: expected row<TAB>text id<TAB>text" % (path, number))
        row, tid = int(parts[0]), int(parts[1])
        if not (1 <= row <= 10 or row == 17) or tid >= 99 * stringfile.PER_FILE:
            raise InputError("%s:%d: row %d has no string file of text %d" % (path, number, row, tid))
        if tid in rows.setdefault(row, {}):
            raise InputError("%s:%d: text %d of row %d is listed twice" % (path, number, tid, row))
        rows[row][tid] = parts[2]
    return rows


def client_texts(path):
    """{text id: text} of the client's English texts, each checked to be
    markup the client shows as written."""
    texts = read_texts(path)
    for tid, text in sorted(texts.items()):
        rest = PLACEHOLDER.sub("", text)
        for c in "[]\\%":
            if c in rest:
                raise InputError("%s: text %d holds a plain %r, which the client reads as markup" % (path, tid, c))
        if tid >= TEXT_ID_COUNT:
            raise InputError("%s: text %d lies past the string tables (ids below %d; %d is \"no text\")" %
                             (path, tid, TEXT_ID_COUNT, TEXT_ID_COUNT))
        if not text and tid not in EMPTY_TEXTS:
            raise InputError("%s: text %d is empty, which the client reports as missing" % (path, tid))
    return texts


def client_files():
    """{(file id, stream key): bytes} of the client's game data."""
    files = {}
    for fid, name in CLIENT_FORMS.items():
        path = os.path.join(HERE, "client", name)
        try:
            with open(path, encoding="utf-8") as f:
                description = json.load(f)
            sections = formfile.sections_from_description(description)
        except (OSError, ValueError) as e:
            raise InputError("%s: %s" % (path, e))
        except (KeyError, TypeError, IndexError) as e:
            raise InputError("%s: not a form description (%s %s)" % (path, type(e).__name__, e))
        files[(fid, 0)] = formfile.ini_text(sections)
    for fid, data in read_images(os.path.join(HERE, "client", CLIENT_IMAGES)).items():
        if (fid, 0) in files:
            raise InputError("%s: file %d is also a form file" % (CLIENT_IMAGES, fid))
        files[(fid, 0)] = data
    for fid, data in artwork.images().items():
        if (fid, 0) in files:
            raise InputError("drawn image %d is also a form or image file" % fid)
        files[(fid, 0)] = data
    rows = language_names(os.path.join(HERE, "client", CLIENT_LANGUAGE_NAMES))
    rows[0] = client_texts(os.path.join(HERE, "client", CLIENT_TEXTS))
    for row, texts in sorted(rows.items()):
        for index in sorted({tid // stringfile.PER_FILE for tid in texts}):
            fid = STRING_FILE_FIRST + row * ROW_FILES + index
            if (fid, 0) in files:
                raise InputError("string file %d is also a form or image file" % fid)
            files[(fid, 0)] = stringfile.string_file(texts, index)
    for fid, data in world.files().items():
        if (fid, 0) in files:
            raise InputError("world file %d is also a form, image or string file" % fid)
        files[(fid, 0)] = data
    for fid, data in worldmap.files().items():
        if (fid, 0) in files:
            raise InputError("world map picture %d is also another file of the data" % fid)
        files[(fid, 0)] = data
    try:
        made = sounds.files()
    except sounds.SoundError as e:
        raise InputError(str(e))
    for fid, data in made.items():
        if (fid, 0) in files:
            raise InputError("sound file %d is also another file of the data" % fid)
        files[(fid, 0)] = data
    return files


def client(out_path):
    try:
        data = datarchive.build(client_files())
    except datarchive.ArchiveError as e:
        raise InputError(str(e))
    write_atomically(out_path, data)


FILE_LIST = "files.list"


def serve(out_dir):
    """The client's game data as the loopback file server serves it: each
    file as OUT_DIR/ID.bin and the list OUT_DIR/files.list naming them."""
    files = client_files()
    os.makedirs(out_dir, exist_ok=True)
    lines = ["# The client's game data, one \"ID FILE\" a line (FILE in this folder)."]
    for (fid, key), data in sorted(files.items()):
        assert key == 0
        name = "%d.bin" % fid
        write_atomically(os.path.join(out_dir, name), data)
        lines.append("%d %s" % (fid, name))
    # The list goes last: a reader that finds it finds every file it names.
    write_atomically(os.path.join(out_dir, FILE_LIST), ("\n".join(lines) + "\n").encode("utf-8"))


def main(argv):
    args = argv[1:]
    try:
        if len(args) == 3 and args[0] == "forms":
            forms(args[1], args[2])
        elif len(args) in (3, 4) and args[0] == "strings" and (len(args) == 3 or args[3] == "--packed"):
            strings(args[1], args[2], packed=len(args) == 4)
        elif len(args) == 3 and args[0] == "images":
            images(args[1], args[2])
        elif len(args) == 2 and args[0] == "client":
            client(args[1])
        elif len(args) == 2 and args[0] == "serve":
            serve(args[1])
        elif len(args) >= 2 and args[0] == "pack":
            rest, list_path = args[2:], None
            if rest[:1] == ["--list"]:
                if len(rest) < 2:
                    raise InputError("--list needs a file")
                list_path, rest = rest[1], rest[2:]
            pack(args[1], list_path, rest)
        else:
            sys.stderr.write(__doc__)
            return 2
    except InputError as e:
        sys.stderr.write("mkdata: %s\n" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
