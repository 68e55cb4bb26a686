C     SOLVE.F -- DENSE LINEAR SYSTEM BY GAUSSIAN ELIMINATION WITH       SOLV0001
C     PARTIAL PIVOTING, IN THE STYLE OF A SEVENTIES LIBRARY ROUTINE.    SOLV0002
C                                                                       SOLV0003
      PROGRAM DRIVER                                                    SOLV0004
      INTEGER NMAX                                                      SOLV0005
      PARAMETER (NMAX = 10, NW = 2*NMAX + 1)                            SOLV0006
      DOUBLE PRECISION A(NMAX,NMAX), B(NMAX), WORK(NW)                  SOLV0007
      INTEGER IPVT(NMAX), N, I, J, INFO                                 SOLV0008
      COMMON /CTRL/ EPS, MAXIT                                          SOLV0009
      COMMON /STATS/ NCALL, NSWAP                                       SOLV0010
      N = 4                                                             SOLV0011
      DO 20 I = 1, N                                                    SOLV0012
         DO 20 J = 1, N                                                 SOLV0013
            A(I,J) = 1.0D0 / DBLE(I + J - 1)                            SOLV0014
   20 CONTINUE                                                          SOLV0015
      DO 30 I = 1, N                                                    SOLV0016
   30 B(I) = 1.0D0                                                      SOLV0017

      CALL DGEFA(A, NMAX, N, IPVT, INFO, WORK)                          SOLV0018
      IF (INFO .NE. 0) GO TO 90                                         SOLV0019
      CALL DGESL(A, NMAX, N, IPVT, B)                                   SOLV0020
      WRITE (6, 100) (I, B(I), I = 1, N)                                SOLV0021
  100 FORMAT (1X, 'X(', I2, ') = ', 1PD15.6)                            SOLV0022
      WRITE (6, 110) NCALL, NSWAP                                       SOLV0023
  110 FORMAT (1X, 14HCALLS, SWAPS: , 2I5)                               SOLV0024
      STOP                                                              SOLV0025
   90 WRITE (6, *) 'SINGULAR AT ', INFO                                 SOLV0026
      STOP 1                                                            SOLV0027
      END                                                               SOLV0028
*                                                                       SOLV0029
      BLOCK DATA SETUP                                                  SOLV0030
      COMMON /CTRL/ EPS, MAXIT                                          SOLV0031
      COMMON /STATS/ NCALL, NSWAP                                       SOLV0032
      DATA EPS /1.0E-6/, MAXIT /50/                                     SOLV0033
      DATA NCALL, NSWAP /2*0/                                           SOLV0034
      END                                                               SOLV0035
c
      subroutine dgefa(a, lda, n, ipvt, info, work)
      integer lda, n, ipvt(1), info
      double precision a(lda,1), work(*)
      double precision t, dmax
      integer idamax, j, k, kp1, l, nm1
      common /stats/ ncall, nswap
      external idamax
      ncall = ncall + 1
      info = 0
      nm1 = n - 1
      if (nm1 .lt. 1) go to 70
      do 60 k = 1, nm1
         kp1 = k + 1
         l = idamax(n-k+1, a(k,k), 1) + k - 1
         ipvt(k) = l
         if (a(l,k) .eq. 0.0d0) go to 40
            if (l .eq. k) go to 10
               t = a(l,k)
               a(l,k) = a(k,k)
               a(k,k) = t
               nswap = nswap + 1
   10       continue
            t = -1.0d0/a(k,k)
            do 15 j = kp1, n
   15       a(j,k) = t*a(j,k)
            do 30 j = kp1, n
               t = a(l,j)
               if (l .eq. k) go to 20
                  a(l,j) = a(k,j)
                  a(k,j) = t
   20          continue
               do 25 i = kp1, n
                  a(i,j) = a(i,j) + t*a(i,k)
   25          continue
   30       continue
         go to 50
   40    continue
            info = k
   50    continue
   60 continue
   70 continue
      ipvt(n) = n
      if (a(n,n) .eq. 0.0d0) info = n
      dmax = 0.0d0
      do 80 j = 1, n
   80 work(j) = dabs(a(j,j))
      return
      end
!
      SUBROUTINE DGESL(A, LDA, N, IPVT, B)
      INTEGER LDA, N, IPVT(*)
      DOUBLE PRECISION A(LDA,*), B(*), T
      INTEGER K, KB, L, NM1, I
      NM1 = N - 1
      DO 20 K = 1, NM1
         L = IPVT(K)
         T = B(L)
         IF (L .EQ. K) GO TO 10
            B(L) = B(K)
            B(K) = T
   10    CONTINUE
         DO 20 I = K + 1, N
   20    B(I) = B(I) + T*A(I,K)
      DO 40 KB = 1, N
         K = N + 1 - KB
         B(K) = B(K)/A(K,K)
         T = -B(K)
         DO 30 I = 1, K - 1
            B(I) = B(I) + T*A(I,K)
   30    CONTINUE
   40 CONTINUE
      RETURN
      END
C
      INTEGER FUNCTION IDAMAX(N, DX, INCX)
      DOUBLE PRECISION DX(1), DMAX
      INTEGER I, INCX, IX, N
      IDAMAX = 0
      IF (N .LT. 1) RETURN
      IDAMAX = 1
      IF (N .EQ. 1) RETURN
      IX = 1
      DMAX = DABS(DX(1))
      IX = IX + INCX
      DO 10 I = 2, N
         IF (DABS(DX(IX)) .LE. DMAX) GO TO 5
         IDAMAX = I
         DMAX = DABS(DX(IX))
    5    IX = IX + INCX
   10 CONTINUE
      RETURN
      END
