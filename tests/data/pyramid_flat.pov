// converted from STL data by Meshmill
// written by T. Vandrel

#ifndef (The_Scale)
    #declare The_Scale = 1;
#end
#ifndef (The_Vector)
    #declare The_Vector = <0, 0, 0>;
#end

// OBJECT pyramid
object { 
  union { 
    triangle { < 2.0000, 0.0000, 0.0000 >,  < 8.0000, 0.0000, 0.0000 >,  < 5.0000, 3.0000, 8.0000 > }
    triangle { < 8.0000, 0.0000, 0.0000 >,  < 8.0000, 6.0000, 0.0000 >,  < 5.0000, 3.0000, 8.0000 > }
    triangle { < 8.0000, 6.0000, 0.0000 >,  < 2.0000, 6.0000, 0.0000 >,  < 5.0000, 3.0000, 8.0000 > }
    triangle { < 2.0000, 6.0000, 0.0000 >,  < 2.0000, 0.0000, 0.0000 >,  < 5.0000, 3.0000, 8.0000 > }
    triangle { < 2.0000, 0.0000, 0.0000 >,  < 8.0000, 6.0000, 0.0000 >,  < 8.0000, 0.0000, 0.0000 > }
    triangle { < 2.0000, 0.0000, 0.0000 >,  < 2.0000, 6.0000, 0.0000 >,  < 8.0000, 6.0000, 0.0000 > }
}
  pigment {color rgb < 1,1,1 >}
  scale The_Scale
  translate The_Vector
}  // end of pyramid
