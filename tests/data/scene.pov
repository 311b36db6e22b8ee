#version 3.7;
global_settings { assumed_gamma 1.0 }
camera { location <8, 12, -24> look_at <5, 3, 3> }
light_source { <20, 40, -30> color rgb <1, 1, 1> }
background { color rgb <0.2, 0.2, 0.25> }
#declare The_Scale = 1;
#include "solids.inc"
