#pragma once
// Small inputs that several tests of the batch tool share.

namespace meshmill::test {

// A render file of one solid with one facet, CR LF line ends.
inline constexpr const char* kCube =
    "solid Cube\r\ncolor 0.5 0.25 1.0\r\nfacet\r\n"
    "  normal 0.0 0.0 1.0\r\n  normal 0.0 0.0 1.0\r\n  normal 0.0 0.0 1.0\r\nouter loop\r\n"
    "  vertex 1.0 2.0 3.0\r\n  vertex 4.5 -0.25 0.0\r\n  vertex 10.0 20.0 30.0\r\n"
    "endloop\r\nendfacet\r\nendsolid Cube\r\n";

}  // namespace meshmill::test
