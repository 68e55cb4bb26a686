C     REPORT -- the energy and the momentum at the end of the run.
      SUBROUTINE REPORT
      DOUBLE PRECISION T, U, P(3)
      CALL ENERGY(T, U)
      CALL MOMENT(P)
      WRITE (*, 900) T, U, T + U
      WRITE (*, 910) P(1), P(2), P(3)
  900 FORMAT (' KINETIC ', F14.6, '  POTENTIAL ', F14.6,
     &        '  TOTAL ', F14.6)
  910 FORMAT (' MOMENTUM ', 3F14.6)
      END
C
C     ENERGY -- kinetic and potential energy.
      SUBROUTINE ENERGY(T, U)
      DOUBLE PRECISION T, U
      CALL KINET(T)
      CALL POTENT(U)
      END
C
C     KINET -- the kinetic energy (a sum reduction).
      SUBROUTINE KINET(T)
      INCLUDE 'bodies.inc'
      DOUBLE PRECISION T
      INTEGER I
      T = 0.0D0
      DO 10 I = 1, NB
         T = T + 0.5D0 * M(I) * (V(1, I)**2 + V(2, I)**2 + V(3, I)**2)
   10 CONTINUE
      END
C
C     POTENT -- the potential energy, each pair once.
      SUBROUTINE POTENT(U)
      INCLUDE 'bodies.inc'
      DOUBLE PRECISION U, G(3), E
      INTEGER I, J
      U = 0.0D0
      DO 20 I = 1, NB - 1
         DO 10 J = I + 1, NB
            CALL PAIR(I, J, G, E)
            U = U + E
   10    CONTINUE
   20 CONTINUE
      END
C
C     MOMENT -- the total momentum.
      SUBROUTINE MOMENT(P)
      INCLUDE 'bodies.inc'
      DOUBLE PRECISION P(3)
      INTEGER I, K
      DO 20 K = 1, 3
         P(K) = 0.0D0
         DO 10 I = 1, NB
            P(K) = P(K) + M(I) * V(K, I)
   10    CONTINUE
   20 CONTINUE
      END
