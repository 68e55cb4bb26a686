C     The user asks for a loop far too cheap to be worth its messages to
C     run in parallel: the PARDO pragma wins whatever it costs.
      PROGRAM USRPAR
      INTEGER N, I
      PARAMETER (N = 1000)
      DOUBLE PRECISION X(N), Y(N), S
      DO 10 I = 1, N
         X(I) = I * 0.5D0
   10 CONTINUE
      DO 20 I = 1, N
C$ZARN PARDO
         Y(I) = X(I) * 2.0D0 + 1.0D0
   20 CONTINUE
      S = 0.0D0
      DO 30 I = 1, N
         S = S + Y(I)
   30 CONTINUE
      WRITE (6, *) S
      END
