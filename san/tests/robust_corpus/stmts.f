C     ONE OF EACH: A WIDE SWEEP OF STATEMENT FORMS A USER MAY WRITE.
      IMPLICIT CHARACTER*8 (C), LOGICAL (L)
      COMPLEX ZC
      LOGICAL LT
      PARAMETER (NP = 3, ZC = (1.0, 2.0), LT = .TRUE., CS = 'A'//'B')
      PARAMETER (NQ = NP*2 + 1)
      CHARACTER S*10, T*10, SA(3)*5, CLINE*(NQ+1)
      REAL A(NP, NP), V(0:NQ), W(-2:2)
      DOUBLE PRECISION D, DPV
      COMPLEX Z
      INTEGER IX(5), IOS, NFMT
      EQUIVALENCE (A(1,2), B), (V(3), W(0))
      EQUIVALENCE (S(2:3), T)
      COMMON /BLK/ Q(10, 10), R
      SAVE
      EXTERNAL FSUB
      INTRINSIC SIN, COS
      DATA ((A(I,J), J = I, NP), I = 1, NP) / 6*1.0 /
      DATA V, W / 8*0.5, 5*0.25 /
      DATA S(1:2) /'AB'/
      DATA D /-1.5D0/, LFLAG /.TRUE./, Z /(1., -2.)/
      DATA IX / 1, 2, 3, 2*4 /
      F(X, Y) = X*Y + SIN(X)
      G(X) = F(X, 2.0) - COS(X)
      L1 = 1.EQ.2
      L2 = .NOT. LT .AND. L1 .OR. LFLAG .EQV. L1 .NEQV. .FALSE.
      X = -A(1,1)**2 + 2.0**3**2 - 1.5D-3 + .5E+2 + 5. + 1E5
      Z = ZC*Z + CMPLX(X, 1.0) + CONJG(Z) + CSQRT(Z) + CEXP(Z) + CLOG(Z)
      DPV = DPROD(1.0, 2.0) + DATAN2(1.0D0, 2.0D0) + DLOG10(10.0D0)
     &    + DSINH(0.0D0) + DBLE(IDNINT(2.6D0))
      X = NINT(X) + ANINT(X) + SNGL(DPV) + IFIX(X) + FLOAT(NP)
     &  + AMAX1(X, 1.0)
     &  + MAX(1.0, 2.0) + ATAN2(1.0, 1.0) + ALOG10(2.0) + AMOD(5.0, 3.0)
     &  + DIM(3.0, 1.0) + IDIM(3, 1) + ISIGN(2, -1) + TANH(0.5)
     &  + ABS(-X)
      S = 'HELLO, WORLD'
      T = S(2:)//S(:1)
      SA(2)(1:2) = 'XY'
      CLINE = S(1:NP) // SA(2)(:2) // CS
      K = INDEX(S, 'W') + LEN(T) + ICHAR(S(1:1))
      IF (LGE(S, T) .AND. S .NE. 'ABC') K = K + 1
      DO 10 X = 0.0, 1.0, 0.25
   10 Y = X
      DO 20 I = NP, 1, -1
         DO 20 J = 1, I
            IF (A(I,J) .LT. 0.0) CALL FSUB
            IF (A(I,J)) 15, 20, 20
   15       A(I,J) = G(A(I,J))
   20 CONTINUE
      ASSIGN 900 TO NFMT
      WRITE (6, NFMT) X, Y
      WRITE (*, FMT='(A)') 'FMT='
      WRITE (6, 910)
      PRINT 910
      OPEN (UNIT=1, FILE='stmts.tmp', STATUS='UNKNOWN', ERR=99)
      WRITE (1, *) NP, (IX(I), I = 1, NP)
      REWIND 1
      READ (1, *, END=30, ERR=30, IOSTAT=IOS) N, (IX(I), I = 1, N)
   30 INQUIRE (1, EXIST=L3, NAMED=L4, ACCESS=C1, SEQUENTIAL=C2,
     &         FORM=C3, RECL=IRL, NEXTREC=INR, BLANK=C4, IOSTAT=IOS)
      BACKSPACE (1, ERR=40)
   40 ENDFILE (UNIT=1)
      CLOSE (UNIT=1, STATUS='DELETE', IOSTAT=IOS)
      IF (N .EQ. 1) THEN
         GO TO (50, 60), N
      ELSE IF (N .EQ. 2) THEN
         GOTO (50, 60) N
      ELSEIF (N .EQ. 3) THEN
         K = 0
      ELSE
         PAUSE
      END IF
   50 CALL ALTR(K, *60, *99)
   60 CONTINUE
      IF (LT) STOP 0
   99 STOP 123
  900 FORMAT (1X, 2F8.3)
  910 FORMAT (3(I2, 2(F4.1, 'A')), T10, TL2, TR3, BN, BZ, SP, SS, S, 2X,
     &        E12.4E3, G10.3, D10.3, L1, A10, 4HABCD, /, 'IT''S', :)
      END
      SUBROUTINE FSUB
      COMMON /BLK/ Q(10, 10), R
      R = Q(1, 1)
      END
      SUBROUTINE ALTR(K, *, *)
      IF (K .GT. 0) RETURN K
      RETURN
      END
      CHARACTER*(*) FUNCTION CF(S)
      CHARACTER S*(*)
      CF = S
      END
      INTEGER FUNCTION IFUN()
      IFUN = 1
      END
      FUNCTION AFUN(A, N, M)
      DIMENSION A(N:M), B(2)
      AFUN = A(N)
      END
      BLOCK DATA
      COMMON /BLK/ Q(10, 10), R
      DATA R /1.0/
   99 END
