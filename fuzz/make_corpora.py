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


def ply(fmt, points, faces, faces_first=False, colours=False, normals=False, index="int"):
    """An indexed mesh as PLY; binary ones with float corners and the given index type."""
    head = "ply\nformat %s 1.0\ncomment for fuzzing\n" % fmt
    vertex = "element vertex %d\nproperty float x\nproperty float y\nproperty float z\n" % len(points)
    if normals:
        vertex += "property float nx\nproperty float ny\nproperty float nz\n"
    if colours:
        vertex += "property uchar red\nproperty uchar green\nproperty uchar blue\nproperty uchar alpha\n"
    face = "element face %d\nproperty list uchar %s vertex_indices\n" % (len(faces), index)
    head += (face + vertex if faces_first else vertex + face) + "end_header\n"
    big = fmt == "binary_big_endian"
    order = ">" if big else "<"
    code = {"int": "i", "uint16": "H", "uint": "I"}[index]

    def vertex_values(i, p):
        values = list(p)
        if normals:
            values += [0.0, 0.0, 1.0]
        if colours:
            values += [(40 * i) % 256, 255 - i, 7, 255]
        return values
    if fmt == "ascii":
        vs = "".join(" ".join(num(v) if isinstance(v, float) else str(v) for v in vertex_values(i, p)) + "\n"
                     for i, p in enumerate(points))
        fs = "".join("%d %s\n" % (len(f), " ".join(str(i) for i in f)) for f in faces)
        return (head + (fs + vs if faces_first else vs + fs)).encode()
    vs = b""
    for i, p in enumerate(points):
        values = vertex_values(i, p)
        vs += struct.pack(order + "fff", *values[:3])
        if normals:
            vs += struct.pack(order + "fff", *values[3:6])
        if colours:
            vs += bytes(values[-4:])
    fs = b"".join(struct.pack(order + "B" + code * len(f), len(f), *f) for f in faces)
    return head.encode() + (fs + vs if faces_first else vs + fs)


def threemf_model(objects, items, head=""):
    """A 3MF model: objects and build items as XML text, one element a line."""
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<model unit="millimeter" xmlns="http://schemas.microsoft.com/3dmanufacturing/core/2015/02" '
            'xmlns:m="http://schemas.microsoft.com/3dmanufacturing/material/2015/02" '
            'xmlns:p="http://schemas.microsoft.com/3dmanufacturing/production/2015/06"%s>\n'
            '<resources>\n%s\n</resources>\n<build>\n%s\n</build>\n</model>\n'
            % (head, "\n".join(objects), "\n".join(items))).encode()


def threemf_mesh(oid, faces, extra="", props=None):
    """An object of faces (corner triples), its corners shared by value."""
    points, index = [], {}
    tris = []
    for n, f in enumerate(faces):
        t = []
        for p in f:
            if p not in index:
                index[p] = len(points)
                points.append(p)
            t.append(index[p])
        tris.append('<triangle v1="%d" v2="%d" v3="%d"%s/>' % (t[0], t[1], t[2], props(n) if props else ""))
    verts = "".join('<vertex x="%s" y="%s" z="%s"/>' % tuple(num(c) for c in p) for p in points)
    return ('<object id="%d"%s><mesh><vertices>%s</vertices><triangles>%s</triangles></mesh></object>'
            % (oid, extra, verts, "".join(tris)))


def threemf_package(model, parts=()):
    """The model in a ZIP with its content types and root relationship, and other model parts
    (name, bytes), dated for fixed bytes."""
    import io
    import zipfile
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        for name, data in (
                ("[Content_Types].xml", b'<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/'
                 b'package/2006/content-types"><Default Extension="model" ContentType="application/'
                 b'vnd.ms-package.3dmanufacturing-3dmodel+xml"/></Types>'),
                ("_rels/.rels", b'<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/'
                 b'package/2006/relationships"><Relationship Target="/3D/3dmodel.model" Id="r0" '
                 b'Type="http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel"/></Relationships>'),
                ("3D/3dmodel.model", model)) + tuple(parts):
            info = zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)
    return out.getvalue()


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
    write("convert_fuzz", "ring-smooth.bin", b"\x01\xff" + turned)

    write("stl_ascii_fuzz", "pyramid-box.stl", stl_text)
    write("stl_ascii_fuzz", "named.stl", stl_named)
    write("stl_binary_fuzz", "pyramid.stl", stl_bin)
    write("stl_binary_fuzz", "ring-colours.stl", stl_colours)
    write("stl_binary_fuzz", "ring-many.stl", b"\x00\x01" + stl_many[2:])

    # ply_fuzz and off_fuzz: a box and a pyramid as indexed meshes, in every PLY encoding, with
    # colours, normals, UV, strips and faces before vertices; OFF with its prefixes.
    box_points = [(x, y, z) for x in (0, 2) for y in (0, 1.5) for z in (0, 0.25)]
    box_quads = [(0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)]
    for name, fmt in (("box-ascii.ply", "ascii"), ("box-le.ply", "binary_little_endian"),
                      ("box-be.ply", "binary_big_endian")):
        write("ply_fuzz", name, ply(fmt, box_points, box_quads))
    write("ply_fuzz", "box-faces-first.ply", ply("binary_little_endian", box_points, box_quads, faces_first=True))
    write("ply_fuzz", "box-coloured.ply", ply("ascii", box_points, box_quads, colours=True, normals=True))
    write("ply_fuzz", "box-coloured-be.ply", ply("binary_big_endian", box_points, box_quads, colours=True,
                                                 normals=True, index="uint16"))
    write("ply_fuzz", "strips.ply",
          b"ply\nformat ascii 1.0\ncomment TextureFile wood.png\nobj_info made for fuzzing\nelement vertex 5\n"
          b"property float x\nproperty float y\nproperty float z\nproperty float s\nproperty float t\n"
          b"element tristrips 1\nproperty list int int vertex_indices\nend_header\n"
          b"0 0 0 0 0\n2 0 0 1 0\n2 1 0 1 1\n0 1 0.5 0 1\n1 2 -0.25 0.5 0.5\n9 0 1 3 2 -1 2 2 3 4\n")
    write("ply_fuzz", "texcoord.ply",
          b"ply\nformat ascii 1.0\nelement vertex 4\nproperty double x\nproperty double y\nproperty double z\n"
          b"element face 2\nproperty list uchar uint vertex_index\nproperty list uchar float texcoord\n"
          b"property uchar red\nproperty uchar green\nproperty uchar blue\nend_header\n"
          b"0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2 6 0 0 1 0 1 1 255 0 0\n4 0 1 2 3 0 0 0 255\n")
    off_box = "OFF\n# a box\n%d %d 0\n" % (len(box_points), len(box_quads))
    off_box += "".join("%s %s %s\n" % tuple(num(c) for c in p) for p in box_points)
    off_box += "".join("4 %d %d %d %d\n" % q for q in box_quads)
    write("off_fuzz", "box.off", off_box.encode())
    write("off_fuzz", "pyramid-coff.off",
          b"COFF 5 5 8\n2 0 0 255 0 0 255\n8 0 0 0 255 0 255\n8 6 0 0 0 255 255\n2 6 0 1 1 1 1\n5 3 8 0.5 0.5 0.5 1\n"
          b"3 0 1 4 255 0 0\n3 1 2 4 0 1 0 1\n3 2 3 4 7\n3 3 0 4\n4 0 3 2 1 0.25 0.25 0.25\n")
    write("off_fuzz", "stcn.off",
          b"STCNOFF\r\n3 1\r\n0 0 0 0 0 1 255 255 255 1 0 0\r\n1 0 0 0 0 1 0 0 0 1 1 0\r\n"
          b"0 1 0 0 0 1 0.5 0.5 0.5 1 0 1 # last\r\n3 0 1 2\r\n")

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

    # polygon_fuzz: byte 0 bit 0 planar, byte 1 the plane and the scale, three signed bytes a corner.
    def corners(points):
        return b"".join(struct.pack("<3b", *p) for p in points)
    star = [(round((40 if i % 2 == 0 else 16) * math.cos(math.pi * i / 5)),
             round((40 if i % 2 == 0 else 16) * math.sin(math.pi * i / 5)), 0) for i in range(10)]
    for name, flags, plane, points in (
            ("square", 0, 0x85, [(0, 0, 0), (20, 0, 0), (20, 20, 0), (0, 20, 0)]),
            ("l-tilted", 1, 0x86, [(20, 10, 0), (10, 10, 0), (10, 20, 0), (0, 20, 0), (0, 0, 0), (20, 0, 0)]),
            ("star-large", 1, 0xf5, star),
            ("non-planar", 0, 0x05, [(0, 0, 0), (10, 0, 0), (10, 10, 3), (0, 10, 0), (-5, 5, -7)]),
            ("on-a-line", 0, 0x85, [(0, 0, 0), (1, 1, 1), (3, 3, 3), (2, 2, 2)])):
        write("polygon_fuzz", name + ".bin", bytes([flags, plane]) + corners(points))


    # threemf_fuzz: byte 0 the size of the chunks a model's XML after it is fed in, or a whole package.
    colours = ('<basematerials id="1"><base name="Red" displaycolor="#FF0000"/><base name="Clear" '
               'displaycolor="#0000FF80"/></basematerials>\n<m:colorgroup id="2"><m:color color="#00FF00"/>'
               '<m:color color="#FFFF00"/><m:color color="#00FFFF"/></m:colorgroup>')
    shared = threemf_model(
        [colours, threemf_mesh(3, pyramid(), ' name="Peg"'),
         '<object id="4" pid="1" pindex="0"><components><component objectid="3"/></components></object>',
         '<object id="5" pid="1" pindex="1"><components><component objectid="3" '
         'transform="0 1 0 -1 0 0 0 0 1 20 0 0"/></components></object>'],
        ['<item objectid="4"/>', '<item objectid="5" transform="2 0 0 0 2 0 0 0 -2 0 0 5" partnumber="B"/>'],
        ' requiredextensions="m"')
    corners = threemf_model(
        [colours, threemf_mesh(3, box(0, 0, 0, 3, 2, 1), ' pid="2" pindex="0"',
                               lambda n: ' p1="%d" p2="%d" p3="%d"' % (n % 3, (n + 1) % 3, 2) if n % 2 else
                               ' pid="1" p1="1"')],
        ['<item objectid="3" transform="1 0 0 0 1 0 0 0 1 0.5 -0.25 1e3"/>'])
    skipped = threemf_model(
        [threemf_mesh(1, ring(4)) .replace("</mesh>", '<b:beamlattice xmlns:b="http://schemas.microsoft.com/'
                                            '3dmanufacturing/beamlattice/2017/02"/></mesh>'),
         '<m:texture2dgroup id="7" texid="9"><m:tex2coord u="0" v="1"/></m:texture2dgroup>'],
        ['<item objectid="1"/>', '<item objectid="1" p:path="/3D/other.model"/>'], ' unit="inch"')
    broken = threemf_model([threemf_mesh(1, pyramid()).replace('v1="0"', 'v1="99"', 1)], ['<item objectid="1"/>'])
    # Opaque colours only: the peg is declared once and placed three times, mirrored once.
    declared = threemf_model(
        [colours, threemf_mesh(3, pyramid(), ' name="Peg"'),
         '<object id="4" pid="1" pindex="0"><components><component objectid="3"/></components></object>',
         '<object id="6" pid="2" pindex="1"><components><component objectid="3" '
         'transform="0 1 0 -1 0 0 0 0 1 20 0 0"/></components></object>'],
        ['<item objectid="4"/>', '<item objectid="6" transform="-1 0 0 0 1 0 0 0 1 0 0 5"/>', '<item objectid="3"/>'],
        ' requiredextensions="m"')
    write("threemf_fuzz", "shared-object.model", b"\x05" + shared)
    write("threemf_fuzz", "corner-colours.model", b"\x3f" + corners)
    write("threemf_fuzz", "skipped.model", b"\x00" + skipped)
    write("threemf_fuzz", "out-of-range.model", b"\x11" + broken)
    write("threemf_fuzz", "empty.model", b"")
    write("threemf_fuzz", "shared-object.3mf", threemf_package(shared))
    write("threemf_fuzz", "corner-colours.3mf", threemf_package(corners))
    write("threemf_fuzz", "declared-mesh.model", b"\x07" + declared)
    write("threemf_fuzz", "declared-mesh.3mf", threemf_package(declared))
    # A slicer's layout: each object's mesh in a part of its own, with ids of its own.
    slicer = threemf_model(
        ['<object id="2"><components><component p:path="/3D/Objects/object_1.model" objectid="1" '
         'transform="1 0 0 0 1 0 0 0 1 5 0 0"/></components></object>',
         '<object id="4"><components><component p:path="/3D/Objects/object_2.model" objectid="1"/>'
         '<component p:path="/3D/Objects/missing.model" objectid="1"/></components></object>'],
        ['<item objectid="2"/>', '<item objectid="4" transform="1 0 0 0 1 0 0 0 1 0 0 9"/>',
         '<item p:path="/3D/Objects/object_1.model" objectid="1"/>'], ' requiredextensions="p"')
    write("threemf_fuzz", "slicer-parts.3mf", threemf_package(slicer, (
        ("3D/Objects/object_1.model", threemf_model([threemf_mesh(1, pyramid(), ' name="Peg"')], [])),
        ("3D/Objects/object_2.model", threemf_model([threemf_mesh(1, box(0, 0, 0, 3, 2, 1))], [])))))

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
