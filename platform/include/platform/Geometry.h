#pragma once
// Places and sizes as forms and controls publish them.

// Left, Top, Width and Height, published alike by TForm and every control,
// which provide the accessors. The class infos give the ranges the loader
// accepts, in the words its messages use.
#define T_BOUNDS_PROPERTIES                                                    \
  Q_PROPERTY(int Left READ Left WRITE SetLeft)                                 \
  Q_PROPERTY(int Top READ Top WRITE SetTop)                                    \
  Q_PROPERTY(int Width READ Width WRITE SetWidth)                              \
  Q_CLASSINFO("Width", "0..2147483647: a whole number not below 0")            \
  Q_PROPERTY(int Height READ Height WRITE SetHeight)                           \
  Q_CLASSINFO("Height", "0..2147483647: a whole number not below 0")
