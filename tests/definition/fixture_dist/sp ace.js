let s = "x;y";
