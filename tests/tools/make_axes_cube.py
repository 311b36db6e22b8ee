# Writes a binary STL cube of edge 2 about the origin whose +X face is red, whose top is green and
# whose front is blue (the other faces have no colour of their own), drawn right-handed with the
# given axis up: z (the front is -Y) or y (the front is +Z). A name ending in .obj gives the same
# cube as OBJ, its colours as materials of an MTL file beside it.
#   python3 make_axes_cube.py cube.stl z
import struct
import sys


def face(axis, sign):
    """The face of the cube at axis = sign, as two triangles."""
    u_axis, v_axis = [a for a in range(3) if a != axis]
    quad = []
    for u, v in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
        p = [0.0] * 3
        p[axis], p[u_axis], p[v_axis] = float(sign), float(u), float(v)
        quad.append(p)
    return [(quad[0], quad[1], quad[2]), (quad[0], quad[2], quad[3])]


def main(path, up):
    # Facet colours without a COLOR= header: the top bit set, red in the high five bits.
    red, green, blue = 0x8000 | 31 << 10, 0x8000 | 31 << 5, 0x8000 | 31
    colours = {(0, 1): red, (2, 1) if up == "z" else (1, 1): green, (1, -1) if up == "z" else (2, 1): blue}
    facets = []
    for axis in range(3):
        for sign in (-1, 1):
            normal = [0.0] * 3
            normal[axis] = float(sign)
            facets += [(normal, t, colours.get((axis, sign), 0)) for t in face(axis, sign)]
    if path.endswith(".obj"):
        write_obj(path, facets, {red: "red 1 0 0", green: "green 0 1 0", blue: "blue 0 0 1"})
        return
    with open(path, "wb") as f:
        f.write(b"cube with coloured +X, top and front".ljust(80, b" ") + struct.pack("<I", len(facets)))
        for normal, t, colour in facets:
            f.write(struct.pack("<12fH", *normal, *t[0], *t[1], *t[2], colour))


def write_obj(path, facets, materials):
    """The facets as OBJ faces, each coloured one under its material (Kd)."""
    library = path[:-4] + ".mtl"
    with open(library, "w") as f:
        for text in materials.values():
            name, colour = text.split(" ", 1)
            f.write("newmtl %s\nKd %s\n" % (name, colour))
    with open(path, "w") as f:
        f.write("mtllib %s\n" % library.rsplit("/", 1)[-1])
        for _, t, _ in facets:
            for p in t:
                f.write("v %g %g %g\n" % tuple(p))
        for i, (_, _, colour) in enumerate(facets):
            f.write("usemtl %s\n" % (materials[colour].split(" ")[0] if colour else ""))
            f.write("f %d %d %d\n" % (3 * i + 1, 3 * i + 2, 3 * i + 3))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
