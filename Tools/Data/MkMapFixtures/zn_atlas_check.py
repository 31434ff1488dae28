"""Independent check of the ground-cover atlas packings the client dumped:
every texture (taken as 8 x 8 unless 8 <= h <= w <= 512 and w <= 2 h) lies
inside the atlas, at a position aligned to its own size, and no two overlap.
Sets over the budget (every position 0 and a 2048 x 2048 atlas) are counted.

usage: zn_atlas_check.py DUMP"""
import sys

import numpy as np


def main():
    words = np.fromfile(sys.argv[1], dtype='<u4')
    at, sets, over = 0, 0, 0
    while at < len(words):
        n, W, H = (int(x) for x in words[at:at + 3])
        recs = words[at + 3:at + 3 + 4 * n].reshape(n, 4).astype(np.int64)
        at += 3 + 4 * n
        sets += 1
        w, h, x, y = recs[:, 0].copy(), recs[:, 1].copy(), recs[:, 2], recs[:, 3]
        bad = ~((h >= 8) & (h <= w) & (w <= 512) & (w <= 2 * h))
        w[bad], h[bad] = 8, 8
        if W == 2048 and H == 2048 and n > 1 and not x.any() and not y.any():
            over += 1
            assert (w * h).sum() > 2048 * 2048 // 4, 'a set refused although it is small'
            continue
        assert W * H >= (w * h).sum(), 'atlas smaller than its textures'
        assert ((x >= 0) & (y >= 0) & (x + w <= W) & (y + h <= H)).all(), 'a texture outside the atlas'
        assert (x % w == 0).all() and (y % h == 0).all(), 'a texture off its alignment'
        grid = np.zeros((H, W), dtype=np.int32)
        for i in range(n):
            grid[y[i]:y[i] + h[i], x[i]:x[i] + w[i]] += 1
        assert grid.max() <= 1, 'two textures overlap'
    assert sets >= 100 and over < sets, 'too few packings to check'
    print('%d packings inside their atlases without overlap (%d over budget)' % (sets, over))


if __name__ == '__main__':
    main()
