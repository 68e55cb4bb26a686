C     Every card form of fixed-form source, for the joined-source reader
c     a lower-case c
*     a star
! a bang comment in column 1, whose column 6 is a letter
$     a dollar card
D     a debug line
d     a lower-case debug line
X     an X card
x     a lower-case x card
      PROGRAM CARDS
      REAL A(3)
      INTEGER I, N

      X = 1.0 +
! a bang comment between a statement and its continuation
     &    2.0
      ! a card that holds only a comment
10    Y = X
20	Z = Y * 2.0
	N = 3
      W = 1.0 +
&     3.0
      U = 1.0 +
C     a comment between a statement and its continuation
     1    4.0
      DO 30 I = 1, N                                                    SEQ00260
30    A(I) = I   ! an inline comment
     0V = 2.0
      INCLUDE 'cards.inc'
      END
