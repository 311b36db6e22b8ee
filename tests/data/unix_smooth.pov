// converted from render data by Meshmill
// written by T. Vandrel

#ifndef (The_Scale)
    #declare The_Scale = 1;
#end
#ifndef (The_Vector)
    #declare The_Vector = <0, 0, 0>;
#end

// OBJECT Wedge
object { 
  union { 
    smooth_triangle {
       < 0.0000, 0.0000, 0.0000 >,  < 0.0000, 0.0000, -1.0000 >,
       < 4.0000, 0.0000, 0.0000 >,  < 0.0000, 0.0000, -1.0000 >,
       < 4.0000, 3.0000, 0.0000 >,  < 0.0000, 0.0000, -1.0000 >
    }
    smooth_triangle {
       < 0.0000, 0.0000, 0.0000 >,  < 0.0000, -1.0000, 0.0000 >,
       < 4.0000, 0.0000, 0.0000 >,  < 0.0000, -1.0000, 0.0000 >,
       < 4.0000, 0.0000, 2.0000 >,  < 0.0000, -1.0000, 0.0000 >
    }
    smooth_triangle {
       < 0.0000, 0.0000, 0.0000 >,  < -0.6000, 0.0000, 0.8000 >,
       < 4.0000, 3.0000, 2.0000 >,  < -0.6000, 0.0000, 0.8000 >,
       < 4.0000, 0.0000, 2.0000 >,  < -0.6000, 0.0000, 0.8000 >
    }
}
  pigment {color rgb < 0.8,0.6,0.2 >}
  scale The_Scale
  translate The_Vector
}  // end of Wedge

// OBJECT Pin
object { 
  union { 
    smooth_triangle {
       < 5.0000, 0.0000, 0.0000 >,  < 1.0000, 0.0000, 0.0000 >,
       < 5.0000, 1.0000, 0.0000 >,  < 1.0000, 0.0000, 0.0000 >,
       < 5.0000, 1.0000, 7.0000 >,  < 1.0000, 0.0000, 0.0000 >
    }
    smooth_triangle {
       < 5.0000, 0.0000, 0.0000 >,  < 1.0000, 0.0000, 0.0000 >,
       < 5.0000, 1.0000, 7.0000 >,  < 1.0000, 0.0000, 0.0000 >,
       < 5.0000, 0.0000, 7.0000 >,  < 1.0000, 0.0000, 0.0000 >
    }
}
  pigment {color rgb < 1,0,0 >}
  scale The_Scale
  translate The_Vector
}  // end of Pin
