C     FORCES -- the pairwise forces on every body.
      SUBROUTINE FORCES
      INCLUDE 'bodies.inc'
      INTEGER I, J, K
      DOUBLE PRECISION G(3), E
      DO 30 I = 1, NB
         F(1, I) = 0.0D0
         F(2, I) = 0.0D0
         F(3, I) = 0.0D0
         DO 20 J = 1, NB
            IF (J .NE. I) THEN
               CALL PAIR(I, J, G, E)
               DO 10 K = 1, 3
                  F(K, I) = F(K, I) + G(K)
   10          CONTINUE
            END IF
   20    CONTINUE
   30 CONTINUE
      END
C
C     PAIR -- the force of body J on body I and their potential energy.
      SUBROUTINE PAIR(I, J, G, E)
      INCLUDE 'bodies.inc'
      INTEGER I, J, K
      DOUBLE PRECISION G(3), E, D(3), R2, R
      R2 = 0.01D0
      DO 10 K = 1, 3
         D(K) = X(K, J) - X(K, I)
         R2 = R2 + D(K) * D(K)
   10 CONTINUE
      R = SQRT(R2)
      E = -M(I) * M(J) / R
      DO 20 K = 1, 3
         G(K) = M(I) * M(J) * D(K) / (R2 * R)
   20 CONTINUE
      END
C
C     KICK -- velocities from the forces.
      SUBROUTINE KICK(DT)
      INCLUDE 'bodies.inc'
      DOUBLE PRECISION DT
      INTEGER I, K
      DO 20 I = 1, NB
         DO 10 K = 1, 3
            V(K, I) = V(K, I) + DT * F(K, I) / M(I)
   10    CONTINUE
   20 CONTINUE
      END
C
C     DRIFT -- positions from the velocities.
      SUBROUTINE DRIFT(DT)
      INCLUDE 'bodies.inc'
      DOUBLE PRECISION DT
      INTEGER I, K
      DO 20 I = 1, NB
         DO 10 K = 1, 3
            X(K, I) = X(K, I) + DT * V(K, I)
   10    CONTINUE
   20 CONTINUE
      END
