#!/usr/bin/env python3
"""Direct3D's fixed-function vertex lighting, written from its published
equations, for checking the executor. Reads a JSON scene on stdin (view-space
vertices, lights, material, global ambient, flags) and prints the diffuse and
specular colour of every vertex, one line each: r g b a of the diffuse
colour, then r g b of the specular colour.

  diffuse  = emissive + ambient_m * (global + sum(att * spot * ambient_l))
             + diffuse_m * sum(att * spot * diffuse_l * max(N.L, 0))
  specular = specular_m * sum(att * spot * specular_l * max(N.H, 0) ** power)
             (only where N.L > 0), H = normalize(L + V)
  att  = 1 / (a0 + a1 d + a2 d^2) within range, 0 beyond; 1 for directional
  spot = 1 inside theta/2, 0 outside phi/2, else
         ((rho - cos(phi/2)) / (cos(theta/2) - cos(phi/2))) ** falloff
"""
import json
import math
import sys


def sub(a, b):
    return [a[i] - b[i] for i in range(3)]


def dot(a, b):
    return sum(a[i] * b[i] for i in range(3))


def norm(a):
    n = math.sqrt(dot(a, a))
    return [x / n for x in a] if n > 0 else [0.0, 0.0, 0.0]


def light_vertex(p, n, lights, mat, ambient, local_viewer):
    amb = list(ambient[:3])
    dif = [0.0, 0.0, 0.0]
    spe = [0.0, 0.0, 0.0]
    v = norm([-x for x in p]) if local_viewer else [0.0, 0.0, -1.0]
    for l in lights:
        f = 1.0
        if l["type"] == 3:
            ldir = norm([-x for x in l["dir"]])
        else:
            d = sub(l["pos"], p)
            dist = math.sqrt(dot(d, d))
            ldir = [x / dist for x in d] if dist > 0 else [0.0, 0.0, 0.0]
            a0, a1, a2 = l["att"]
            f = 1.0 / (a0 + a1 * dist + a2 * dist * dist) if dist <= l["range"] else 0.0
            if l["type"] == 2:
                rho = dot([-x for x in ldir], norm(l["dir"]))
                ct, cp = math.cos(l["theta"] / 2), math.cos(l["phi"] / 2)
                if rho > ct:
                    s = 1.0
                elif rho <= cp:
                    s = 0.0
                else:
                    s = ((rho - cp) / (ct - cp)) ** l["falloff"]
                f *= s
        for i in range(3):
            amb[i] += l["ambient"][i] * f
        nl = dot(n, ldir)
        if nl > 0:
            for i in range(3):
                dif[i] += l["diffuse"][i] * nl * f
            h = norm([ldir[i] + v[i] for i in range(3)])
            nh = max(dot(n, h), 0.0)
            pw = nh ** mat["power"] if mat["power"] > 0 else 1.0
            for i in range(3):
                spe[i] += l["specular"][i] * pw * f
    clamp = lambda x: min(max(x, 0.0), 1.0)
    d_out = [clamp(mat["emissive"][i] + mat["ambient"][i] * amb[i] + mat["diffuse"][i] * dif[i]) for i in range(3)]
    d_out.append(clamp(mat["diffuse"][3]))
    s_out = [clamp(mat["specular"][i] * spe[i]) for i in range(3)]
    return d_out, s_out


def main():
    scene = json.load(sys.stdin)
    for vert in scene["vertices"]:
        d, s = light_vertex(vert["p"], norm(vert["n"]), scene["lights"], scene["material"], scene["ambient"],
                            scene["localViewer"])
        print(" ".join("%.9g" % x for x in d + s))


if __name__ == "__main__":
    main()
