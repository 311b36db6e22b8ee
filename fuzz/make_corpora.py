#!/usr/bin/env python3
"""Writes the generated files of the fuzz corpora: small meshes of real shape (a box, a
pyramid, a turned ring) as render files, ASCII STL and binary STL, with the option bytes each
target reads first. Run from the source tree; the files it writes are checked in."""

import math
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def box(x0, y0, z0, x1, y1, z1):
    p = [(x, y, z) for x in (x0, x1) for y in (y0, y1) for z in (z0, z1)]
    quads = [(0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)]
    return [(p[a], p[b], p[c]) for a, b, c, d in quads for a, b, c in ((a, b, c), (a, c, d))]


def pyramid():
    base = [(2, 0, 0), (8, 0, 0), (8, 6, 0), (2, 6, 0)]
    top = (5, 3, 8)
    faces = [(base[i], base[(i + 1) % 4], top) for i in range(4)]
    return faces + [(base[0], base[2], base[1]), (base[0], base[3], base[2])]


def ring(segments):
    """A turned ring: an outer and an inner wall, `segments` steps round."""
    faces = []
    for i in range(segments):
        a, b = 2 * math.pi * i / segments, 2 * math.pi * (i + 1) / segments
        for r, flip in ((10.0, False), (7.5, True)):
            p0 = (r * math.cos(a), r * math.sin(a), 0.0)
            p1 = (r * math.cos(b), r * math.sin(b), 0.0)
            q0 = (p0[0], p0[1], 4.25)
            q1 = (p1[0], p1[1], 4.25)
            for f in ((p0, p1, q1), (p0, q1, q0)):
                faces.append((f[0], f[2], f[1]) if flip else f)
    return faces


def normal(f):
    (ax, ay, az), (bx, by, bz), (cx, cy, cz) = f
    u, v = (bx - ax, by - ay, bz - az), (cx - ax, cy - ay, cz - az)
    n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
    length = math.sqrt(sum(c * c for c in n)) or 1.0
    return tuple(c / length for c in n)


def num(v):
    return ("%.6f" % v).rstrip("0").rstrip(".") if v != int(v) else "%d.0" % v


def render(solids, eol="\r\n", title="Render data"):
    out = [title]
    for name, color, faces in solids:
        out.append("solid " + name)
        if color:
            out.append("color " + color)
        for f in faces:
            n = " ".join(num(c) for c in normal(f))
            out.append("facet")
            out += ["  normal " + n] * 3
            out.append("  outer loop")
            out += ["    vertex " + " ".join(num(c) for c in p) for p in f]
            out.append("  endloop")
            out.append("endfacet")
        out.append("endsolid " + name)
    return (eol.join(out) + eol).encode("latin-1")


def ascii_stl(solids, eol="\r\n"):
    out = []
    for name, faces in solids:
        out.append("solid " + name)
        for f in faces:
            out.append("  facet normal " + " ".join("%g" % c for c in normal(f)))
            out.append("    outer loop")
            out += ["      vertex %g %g %g" % p for p in f]
            out.append("    endloop")
            out.append("  endfacet")
        out.append("endsolid " + name)
    return (eol.join(out) + eol).encode("latin-1")


def binary_stl(faces, header=b"", colours=None):
    head = header.ljust(80, b" ")[:80]
    body = b"".join(
        struct.pack("<12fH", *normal(f), *[c for p in f for c in p], colours[i % len(colours)] if colours else 0)
        for i, f in enumerate(faces))
    return head + struct.pack("<I", len(faces)) + body


def write(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def gltf_files():
    """Small glTF files for gltf_fuzz: each part of the reader once, as JSON with data URIs or a
    buffer "b.bin" beside it (the target writes one), and as binary."""
    import base64
    import json

    def model(views, accessors, meshes, nodes, extra=None, uri=None, binary=False):
        blob = b""
        view_list = []
        for data, stride in views:
            blob += b"\0" * (-len(blob) % 4)
            view = {"buffer": 0, "byteOffset": len(blob), "byteLength": len(data)}
            if stride:
                view["byteStride"] = stride
            view_list.append(view)
            blob += data
        children = {c for n in nodes for c in n.get("children", [])}
        roots = [i for i in range(len(nodes)) if i not in children]
        doc = {"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": roots}],
               "nodes": nodes, "meshes": meshes, "accessors": accessors, "bufferViews": view_list}
        doc.update(extra or {})
        if binary:
            doc["buffers"] = [{"byteLength": len(blob)}]
            text = json.dumps(doc, separators=(",", ":")).encode()
            text += b" " * (-len(text) % 4)
            blob += b"\0" * (-len(blob) % 4)
            body = struct.pack("<I", len(text)) + b"JSON" + text + struct.pack("<I", len(blob)) + b"BIN\0" + blob
            return b"glTF" + struct.pack("<II", 2, 12 + len(body)) + body
        # The buffer beside the model is the target's 96 bytes, of which the views take the first.
        doc["buffers"] = [{"byteLength": 96 if uri else len(blob),
                           "uri": uri or "data:application/octet-stream;base64," + base64.b64encode(blob).decode()}]
        return json.dumps(doc, indent=1).encode()

    def floats(*v):
        return struct.pack("<%df" % len(v), *v)

    tri = floats(0, 0, 0, 1, 0, 0, 0, 1, 0)
    quad = floats(0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 2, 0, 0)
    position = {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"}
    files = {}
    files["triangle.gltf"] = model([(tri, 0)], [position], [{"primitives": [{"attributes": {"POSITION": 0}}]}],
                                   [{"mesh": 0, "name": "Tri"}])
    files["strip-indexed.gltf"] = model(
        [(quad, 0), (struct.pack("<5H", 0, 1, 2, 3, 4) + b"\0\0", 0), (floats(0, 0, 1) * 5, 0),
         (bytes([0, 255, 255, 255, 0, 0, 255, 0, 128, 128]), 0), (struct.pack("<20H", *([65535, 0, 0, 65535] * 5)), 0)],
        [dict(position, count=5), {"bufferView": 1, "componentType": 5123, "count": 5, "type": "SCALAR"},
         {"bufferView": 2, "componentType": 5126, "count": 5, "type": "VEC3"},
         {"bufferView": 3, "componentType": 5121, "normalized": True, "count": 5, "type": "VEC2"},
         {"bufferView": 4, "componentType": 5123, "normalized": True, "count": 5, "type": "VEC4"}],
        [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 2, "TEXCOORD_0": 3, "COLOR_0": 4}, "indices": 1,
                          "mode": 5, "material": 0}]}],
        [{"mesh": 0}],
        {"materials": [{"name": "Red", "alphaMode": "BLEND", "emissiveFactor": [0.1, 0, 0],
                        "pbrMetallicRoughness": {"baseColorFactor": [1, 0, 0, 0.5], "metallicFactor": 0.2,
                                                 "roughnessFactor": 0.7, "baseColorTexture": {"index": 0}}}],
         "textures": [{"source": 0}], "images": [{"uri": "tex.png"}]})
    files["fan-hierarchy.glb"] = model(
        [(quad, 0)], [dict(position, count=5)],
        [{"primitives": [{"attributes": {"POSITION": 0}, "mode": 6}, {"attributes": {"POSITION": 0}, "mode": 1}]}],
        [{"children": [1], "translation": [1, 2, 3], "rotation": [0, 0, 0.7071068, 0.7071068], "scale": [2, 2, 2]},
         {"mesh": 0, "matrix": [-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1]}], binary=True)
    files["sparse.gltf"] = model(
        [(tri, 0), (struct.pack("<2B", 0, 2) + b"\0\0", 0), (floats(5, 5, 5, 7, 8, 9), 0)],
        [dict(position, sparse={"count": 2, "indices": {"bufferView": 1, "componentType": 5121},
                                "values": {"bufferView": 2}}),
         {"componentType": 5126, "count": 3, "type": "VEC3",
          "sparse": {"count": 1, "indices": {"bufferView": 1, "componentType": 5121}, "values": {"bufferView": 2}}}],
        [{"primitives": [{"attributes": {"POSITION": 0}}, {"attributes": {"POSITION": 1}}]}], [{"mesh": 0}])
    files["strided-beside.gltf"] = model(
        [(floats(*[i % 3 for i in range(12)]), 16)],
        [position], [{"primitives": [{"attributes": {"POSITION": 0}}]}], [{"mesh": 0}], uri="b.bin")
    files["quantized.gltf"] = model(
        [(struct.pack("<9h", 0, 0, 0, 300, 0, 0, 0, -300, 7), 0), (bytes([127, 0, 0, 0, 127, 0, 0, 0, 129]), 0)],
        [{"bufferView": 0, "componentType": 5122, "count": 3, "type": "VEC3"},
         {"bufferView": 1, "componentType": 5120, "normalized": True, "count": 3, "type": "VEC3"}],
        [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1}}]}], [{"mesh": 0}, {"mesh": 0, "scale": [-1, 1, 1]}],
        {"extensionsUsed": ["KHR_mesh_quantization"], "extensionsRequired": ["KHR_mesh_quantization"]})
    return files


def main():
    bracket = render([("Base_Plate", "0.8 0.6 0.2", box(0, 0, 0, 10, 5, 1)),
                      ("Peg 2", "0.1 0.1 0.9", pyramid())])
    turned = render([("Ring", "0.7 0.7 0.75", ring(12))], eol="\n", title="Render data: turned ring")
    odd_names = render([("Gear\x1b[31m", "1 0 0", pyramid()), ("", "", box(-1, -1, -1, 1, 1, 1)),
                        ("Gear\x1b[31m", "0 1 0", box(0, 0, 0, 0.5, 0.5, 0.5)),
                        ("\x8aalter \x9fbergang \xe4 mit einem Namen von mehr als vierzig Zeichen", "0.5 0.5 0.5",
                         box(1, 1, 1, 2, 2, 2))])
    big = render([("Forty Facets", "0.5 0.5 0.5", ring(10))])
    stl_text = ascii_stl([("pyramid", pyramid()), ("", box(0, 0, 0, 3, 2, 1))])
    stl_named = ascii_stl([("bolt\tM8\x07", box(-4, -4, 0, 4, 4, 20))], eol="\n")
    stl_bin = binary_stl(pyramid(), b"pyramid, binary")
    # Header colour, facet colours in the attribute word (clear top bit), a second colour.
    stl_colours = binary_stl(ring(6), b"COLOR=\xff\x80\x00\xff part", [0x001F, 0x7C00, 0x001F])
    # The other convention: a set top bit marks a colour; over 80 facets, past the 4 KiB input.
    stl_many = binary_stl(ring(30), b"many facets", [0x8000 | 0x7C00, 0, 0x8000 | 0x03E0])

    # fast_exact_fuzz: (mode & 3) == 2 is a render file; bits 2-4 smooth, rotate, manipulation.
    for i, (name, data) in enumerate((("bracket", bracket), ("ring", turned), ("names", odd_names))):
        for mode in (0x02, 0x06 | 0x08, 0x12 | 0x04):
            write("fast_exact_fuzz", "%s-%02x.bin" % (name, mode), bytes([mode]) + data)
    for token in (b"123.456", b"-0.00005", b"9999.99995", b"1e4932", b"1,5"):
        write("fast_exact_fuzz", "token-%s.bin" % token.decode().replace(",", "comma"), b"\x00" + token)
    write("fast_exact_fuzz", "extended-pi.bin", b"\x01" + struct.pack("<QH", 0xC90FDAA22168C235, 0x4000))

    # convert_values_fuzz: byte 0 reader and options, byte 1 crease, extent, streams, refusal.
    cases = [
        ("bracket-flat", 0x00, 0x25, bracket), ("bracket-smooth-mesh2", 0x0C, 0x65, bracket),
        ("bracket-declare-yup", 0x30, 0xA0, bracket), ("ring-rotate-manip", 0xC4, 0x05, turned),
        ("names-declare", 0x18, 0x20, odd_names), ("big-mesh2-declare", 0x1C, 0x45, big),
        ("stl-ascii", 0x01, 0x25, stl_text), ("stl-ascii-smooth-mesh2", 0x0D, 0xE5, stl_text),
        ("stl-named-declare", 0x11, 0x20, stl_named), ("stl-binary", 0x02, 0x25, stl_bin),
        ("stl-colours-smooth", 0x26, 0x45, stl_colours), ("stl-many-mesh2-declare", 0x1A, 0xA5, stl_many),
        ("stl-as-is", 0x03, 0x00, stl_colours),
    ]
    for name, mode, more, data in cases:
        write("convert_values_fuzz", name + ".bin", bytes([mode, more]) + data)

    write("convert_fuzz", "bracket-real.bin", b"\x00\xff" + bracket)
    write("convert_fuzz", "ring-smooth-overlap.bin", b"\x11\xff" + turned)

    write("stl_ascii_fuzz", "pyramid-box.stl", stl_text)
    write("stl_ascii_fuzz", "named.stl", stl_named)
    write("stl_binary_fuzz", "pyramid.stl", stl_bin)
    write("stl_binary_fuzz", "ring-colours.stl", stl_colours)
    write("stl_binary_fuzz", "ring-many.stl", b"\x00\x01" + stl_many[2:])

    # scene_naming_fuzz: byte 0 even a scene (six ten-byte values, the include's name, NUL, an
    # object), odd a list of input names.
    def extended(v):
        m, e = math.frexp(v)
        if v == 0:
            return b"\0" * 10
        sig = int(abs(m) * (1 << 64)) & ((1 << 64) - 1)
        return struct.pack("<QH", sig, (e - 1 + 16383) | (0x8000 if v < 0 else 0))
    for name, lo, hi, include, obj in (("part", (2, 0, 0), (8, 6, 8), b"part.pov", b"\0Model"),
                                       ("flat", (0, 0, 0), (0, 0, 0), b"dir/a \"b\"\\c.pov", b""),
                                       ("wide", (-1e6, -3, -1e-3), (1e6, 3, 1e-3), b"wide.pov", b"\0X")):
        write("scene_naming_fuzz", "scene-" + name + ".bin",
              b"\x00" + b"".join(extended(v) for v in lo + hi) + include + obj)
    write("scene_naming_fuzz", "names-distinct.bin", b"\x01\x00parts/Gear.STL\0parts/Bolt.slp\0Nut")
    write("scene_naming_fuzz", "names-collide.bin", b"\x01\x01a/Gear.stl\0b/Gear.slp\0.hidden\0x/")

    for name, data in gltf_files().items():
        write("gltf_fuzz", name, data)

    # arguments_fuzz: words separated by NUL bytes.
    for i, words in enumerate((
            [b"--from", b"stl", b"--color", b"1", b"0.5", b"0", b"--crease=45", b"in", b"out"],
            [b"-o", b"dir", b"-j4", b"--quiet", b"a.stl", b"b.slp"],
            [b"--from=slp", b"--output-dir=d", b"--jobs", b"2", b"x"],
            [b"--crease", b"181", b"-j", b"0", b"-", b"-"],
            [b"--gltf-scene", b"all", b"--from=gltf", b"--gltf-scene=2", b"m.glb", b"out"])):
        write("arguments_fuzz", "options%02d.bin" % i, b"\0".join(words))


if __name__ == "__main__":
    main()
