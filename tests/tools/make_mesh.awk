# Writes a render (.slp) file of generated solids, z up, with averaged (smooth) normals, to
# standard output. Run with LC_ALL=C, e.g.
#   awk -v shape=torus -v n=48 -v m=24 -f make_mesh.awk > torus.slp
# shape: torus (one solid, n x m quads), vase (a vase on a plinth, a ring beside it).
function corner(x, y, z, nx, ny, nz) { cx[++k] = x; cy[k] = y; cz[k] = z; nxs[k] = nx; nys[k] = ny; nzs[k] = nz }
function facet(a, b, c,   i, list) {
  split(a " " b " " c, list, " ")
  printf "  facet\r\n"
  for (i = 1; i <= 3; i++) printf "    normal %.6f %.6f %.6f\r\n", nxs[list[i]], nys[list[i]], nzs[list[i]]
  printf "    outer loop\r\n"
  for (i = 1; i <= 3; i++) printf "      vertex %.6f %.6f %.6f\r\n", cx[list[i]], cy[list[i]], cz[list[i]]
  printf "    endloop\r\n  endfacet\r\n"
}
# A grid of corners (i, j), 0 <= i < n around, 0 <= j <= m along; wrapJ joins the last row to the first.
function grid(n, m, wrapJ,   i, j, i2, a, b, c, d, rows) {
  rows = wrapJ ? m : m + 1
  for (i = 0; i < n; i++) for (j = 0; j < m; j++) {
    i2 = (i + 1) % n
    a = base + i * rows + j; b = base + i2 * rows + j
    c = base + i2 * rows + (j + 1) % rows; d = base + i * rows + (j + 1) % rows
    facet(a, b, c); facet(a, c, d)
  }
}
function torus(R, r, n, m, ox, oy, oz,   i, j, u, v) {
  base = k + 1
  for (i = 0; i < n; i++) for (j = 0; j < m; j++) {
    u = 2 * pi * i / n; v = 2 * pi * j / m
    corner(ox + (R + r * cos(v)) * cos(u), oy + (R + r * cos(v)) * sin(u), oz + r * sin(v),
           cos(v) * cos(u), cos(v) * sin(u), sin(v))
  }
  grid(n, m, 1)
}
# A surface of revolution about Z through the profile radius(h), h from 0 to H.
function vase(n, m, H,   i, j, u, h, rho, d, len) {
  base = k + 1
  for (i = 0; i < n; i++) for (j = 0; j <= m; j++) {
    u = 2 * pi * i / n; h = H * j / m
    rho = 0.55 + 0.35 * sin(h * 2.2 - 0.4) - 0.12 * h / H
    d = 0.35 * 2.2 * cos(h * 2.2 - 0.4) - 0.12 / H
    len = sqrt(1 + d * d)
    corner(rho * cos(u), rho * sin(u), h + 0.2, cos(u) / len, sin(u) / len, -d / len)
  }
  grid(n, m, 0)
}
function box(x0, y0, z0, x1, y1, z1) {
  # Each face with its own four corners and normal.
  quad(x0,y0,z0, x1,y0,z0, x1,y0,z1, x0,y0,z1, 0,-1,0); quad(x1,y1,z0, x0,y1,z0, x0,y1,z1, x1,y1,z1, 0,1,0)
  quad(x0,y1,z0, x0,y0,z0, x0,y0,z1, x0,y1,z1, -1,0,0); quad(x1,y0,z0, x1,y1,z0, x1,y1,z1, x1,y0,z1, 1,0,0)
  quad(x0,y0,z1, x1,y0,z1, x1,y1,z1, x0,y1,z1, 0,0,1); quad(x0,y1,z0, x1,y1,z0, x1,y0,z0, x0,y0,z0, 0,0,-1)
}
function quad(ax,ay,az, bx,by,bz, qx,qy,qz, dx,dy,dz, nx,ny,nz) {
  corner(ax,ay,az, nx,ny,nz); corner(bx,by,bz, nx,ny,nz); corner(qx,qy,qz, nx,ny,nz); corner(dx,dy,dz, nx,ny,nz)
  facet(k - 3, k - 2, k - 1); facet(k - 3, k - 1, k)
}
BEGIN {
  pi = atan2(0, -1); k = 0
  if (n == "") n = 48
  if (m == "") m = 24
  if (shape == "torus") {
    printf "solid Torus\r\n  color 0.9 0.6 0.2\r\n"; torus(2, 0.7, n, m, 0, 0, 0); printf "endsolid Torus\r\n"
  } else if (shape == "vase") {
    printf "solid Plinth\r\n  color 0.55 0.5 0.45\r\n"; box(-1.3, -1.3, 0, 1.3, 1.3, 0.2); printf "endsolid Plinth\r\n"
    printf "solid Vase\r\n  color 0.15 0.35 0.75\r\n"; vase(n, m, 2.6); printf "endsolid Vase\r\n"
    printf "solid Ring\r\n  color 0.85 0.65 0.2\r\n"; torus(0.3, 0.1, n, 16, 0.75, -0.75, 0.3); printf "endsolid Ring\r\n"
  }
}
