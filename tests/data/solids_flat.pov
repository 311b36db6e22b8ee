// converted from render data by Meshmill
// written by T. Vandrel

#ifndef (The_Scale)
    #declare The_Scale = 1;
#end
#ifndef (The_Vector)
    #declare The_Vector = <0, 0, 0>;
#end

// OBJECT Base_Plate
object { 
  union { 
    triangle { < 0.0000, 0.0000, 0.0000 >,  < 10.0000, 0.0000, 0.0000 >,  < 10.0000, 5.0000, 0.0000 > }
    triangle { < 0.0000, 0.0000, 0.0000 >,  < 10.0000, 5.0000, 0.0000 >,  < 0.0000, 5.0000, 0.0000 > }
    triangle { < 0.0000, 0.0000, 0.0000 >,  < 10.0000, 0.0000, 0.0000 >,  < 5.0000, 2.5000, 2.5000 > }
}
  pigment {color rgb < 0.8,0.6,0.2 >}
  scale The_Scale
  translate The_Vector
}  // end of Base_Plate

// OBJECT Peg 2
object { 
  union { 
    triangle { < 2.0000, 2.0001, -2.0001 >,  < 3.2500, 3.7500, 15.0000 >,  < 2.5000, 3.1250, 12.0000 > }
    triangle { < 2.5000, 3.1250, 12.0000 >,  < 3.2500, 3.7500, 15.0000 >,  < 0.0000, 0.0000, 123456.7890 > }
}
  pigment {color rgb < 0.1,0.1,0.9 >}
  scale The_Scale
  translate The_Vector
}  // end of Peg 2
