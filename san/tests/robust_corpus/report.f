C     REPORT: A MATRIX PRINTED IN BLOCKS OF COLUMNS, ROWS LABELLED BY
C     NAMES OF THE CALLER'S LENGTH. THE WIDTH OF THE NAME FIELD IS
C     FOUND AT RUN TIME AND WRITTEN INTO THE FORMATS.
      PROGRAM REPORT
      INTEGER MDA, M, N
      PARAMETER (MDA = 6, M = 5, N = 11)
      DOUBLE PRECISION A(MDA,N)
      CHARACTER*10 NAMES(M)
      INTEGER I, J
      DATA NAMES /'ALPHA', 'BETA', 'GAMMA RAY', 'DELTA', ' '/
      DO 10 J = 1, N
      DO 10 I = 1, M
   10 A(I,J) = DBLE(I) + DBLE(J) / 100.0D0
      CALL TABLE (A, MDA, M, N, NAMES, 6)
      CALL TABLE (A, MDA, M, 3, NAMES, -6)
      STOP
      END
      SUBROUTINE TABLE (A, MDA, M, N, NAMES, IUNIT)
      INTEGER MDA, M, N, IUNIT
      DOUBLE PRECISION A(MDA,N)
      CHARACTER NAMES(M)*(*)
      CHARACTER*26 FMT1, FMT2
      INTEGER I, J, J1, J2, L, LENNAM, NAMSIZ, NBLOCK, KBLOCK, MAXCOL
      LOGICAL STAR
      PARAMETER (MAXCOL = 4)
      DATA FMT1 /'(/7X,00X,4(5X,A4,I4,1X)/)'/
      DATA FMT2 /'(1X,I4,1X,A00,1X,4F14.4) '/
      IF (M .LE. 0 .OR. N .LE. 0) RETURN
      STAR = IUNIT .LT. 0
      LENNAM = LEN(NAMES(1))
      NAMSIZ = 1
      DO 30 I = 1, M
         DO 20 L = LENNAM, NAMSIZ+1, -1
            IF (NAMES(I)(L:L) .NE. ' ') THEN
               NAMSIZ = L
               GO TO 30
            END IF
   20    CONTINUE
   30 CONTINUE
      WRITE (FMT1(6:7), '(I2.2)') NAMSIZ
      WRITE (FMT2(12:13), '(I2.2)') NAMSIZ
      NBLOCK = (N + MAXCOL - 1) / MAXCOL
      J2 = 0
      DO 50 KBLOCK = 1, NBLOCK
         J1 = J2 + 1
         J2 = MIN(N, J2 + MAXCOL)
         IF (STAR) THEN
            WRITE (*, FMT1) ('COL ', J, J = J1, J2)
         ELSE
            WRITE (IUNIT, FMT1) ('COL ', J, J = J1, J2)
         END IF
         DO 40 I = 1, M
            IF (STAR) THEN
               WRITE (*, FMT2) I, NAMES(I), (A(I,J), J = J1, J2)
            ELSE
               WRITE (IUNIT, FMT2) I, NAMES(I), (A(I,J), J = J1, J2)
            END IF
   40    CONTINUE
   50 CONTINUE
      RETURN
      END
