// The example model on a floor. It includes the smooth conversion; render the flat one with
//   povray scene.pov Declare=Smooth=0
#version 3.7;

global_settings { assumed_gamma 1.0 }

#ifndef (Smooth)
  #declare Smooth = 1;
#end

camera {
  location <10, 9, -14>
  look_at <0, 2.8, 0>
  angle 36
}

light_source { <14, 50, -36> color rgb <1, 1, 1>
  area_light <8, 0, 0>, <0, 0, 8>, 5, 5 adaptive 1 jitter }
light_source { <-35, 15, -15> color rgb <0.3, 0.3, 0.35> shadowless }

sky_sphere { pigment { gradient y color_map { [0 color rgb <0.75, 0.8, 0.9>] [1 color rgb <0.3, 0.4, 0.6>] } } }

plane { y, 0
  pigment { checker color rgb <0.85, 0.85, 0.8> color rgb <0.6, 0.6, 0.58> scale 2 }
  finish { diffuse 0.8 }
}

// The model is drawn in millimetres with z up; it was converted with --rotate, so y is up here.
#declare The_Scale = 0.1;
#declare The_Vector = <0, 0, 0>;
#default { finish { ambient 0.08 diffuse 0.75 specular 0.4 roughness 0.02 } }
#if (Smooth)
  #include "turned_part_smooth.pov"
#else
  #include "turned_part_flat.pov"
#end
