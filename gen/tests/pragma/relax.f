C     Two relaxation sweeps and a smoothing pass, as card images.       RLX00010
C     The deck carries sequence numbers in columns 73 to 80.            RLX00020

      PROGRAM RELAX                                                     RLX00040
      INTEGER N, M                                                      RLX00050
      PARAMETER (N = 400, M = 300)                                      RLX00060
      DOUBLE PRECISION A(N), B(N), S                                    RLX00070
      INTEGER I, K                                                      RLX00080
C     first sweep: every element on its own                             RLX00090
      DO 10 I = 1, N                                                    RLX00100
        A(I) = 0                                                        RLX00110
        DO 15 K = 1, M                                                  RLX00120
          A(I) = A(I) + SQRT(DBLE(I + K))                               RLX00130
   15   CONTINUE                                                        RLX00140
   10 CONTINUE                                                          RLX00150
C     second sweep, independent of the first                            RLX00160
      DO 20 I = 1, N                                                    RLX00170
        B(I) = 0                                                        RLX00180
        DO 25 K = 1, M                                                  RLX00190
          B(I) = B(I) + COS(DBLE(I) * DBLE(K))                          RLX00200
   25   CONTINUE                                                        RLX00210
   20 CONTINUE                                                          RLX00220
      CALL SMOOTH(A, N)                                                 RLX00230
      S = 0                                                             RLX00240
      DO 30 I = 1, N                                                    RLX00250
        S = S + A(I) + B(I)                                             RLX00260
   30 CONTINUE                                                          RLX00270
      PRINT '(F20.6)', S                                                RLX00280
      STOP                                                              RLX00285
      END                                                               RLX00290
C                                                                       RLX00300
C     ---- comments between the units: kept in the copy ----            RLX00310
C     (this one ends with a sequence field that holds ZARN)             QZARN032

      SUBROUTINE SMOOTH(A, N)                                           RLX00340
      INTEGER N, I, K                                                   RLX00350
      DOUBLE PRECISION A(N), T(400)                                     RLX00360
C     heavy smoothing of every element                                  RLX00370
      DO 40 I = 1, N                                                    RLX00380
        T(I) = 0                                                        RLX00390
        DO 45 K = 1, 500                                                RLX00400
          T(I) = T(I) + SIN(A(I) + DBLE(K))                             RLX00410
   45   CONTINUE                                                        RLX00420
   40 CONTINUE                                                          RLX00430
      DO 50 I = 1, N                                                    RLX00440
        A(I) = T(I)                                                     RLX00450
   50 CONTINUE                                                          RLX00460
      END                                                               RLX00470
C     trailing comment after the last unit                              RLX00480
