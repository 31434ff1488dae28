"""Writing or checking a reference picture and its mask.

A reference tool computes a picture (rows of RGB bytes) and a mask (one byte
a pixel) and hands them here: they are written to the folder data/ beside
the tool's own folder as scene_ref.ppm and scene_mask.pgm, or, with --check
on the command line, compared with the files there, the run failing with a
message naming the file that differs.
"""
import os
import sys


def encode(image, mask):
    height, width = mask.shape[:2]
    ppm = b'P6\n%d %d\n255\n' % (width, height) + image.tobytes()
    pgm = b'P5\n%d %d\n255\n' % (width, height) + mask.tobytes()
    return ppm, pgm


def write_or_check(tool, image, mask):
    """`tool`: the path of the calling script (its __file__)."""
    data = os.path.join(os.path.dirname(os.path.abspath(tool)), '..', 'data')
    files = dict(zip(('scene_ref.ppm', 'scene_mask.pgm'), encode(image, mask)))
    name_of_tool = os.path.basename(tool)
    for name, content in files.items():
        path = os.path.join(data, name)
        if '--check' in sys.argv:
            with open(path, 'rb') as f:
                if f.read() != content:
                    sys.exit('%s differs from the output of %s: regenerate it' % (name, name_of_tool))
        else:
            with open(path, 'wb') as f:
                f.write(content)
    if '--check' in sys.argv:
        print('scene reference matches %s' % name_of_tool)
