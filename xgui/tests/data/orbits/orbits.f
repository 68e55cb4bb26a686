C     ORBITS -- a small gravitational N-body run: bodies set out on a
C     lattice, stepped with kicks and drifts, and their energy and
C     momentum reported. Twelve subroutines, some called from several
C     places, for the call-tree graph's tests.
      PROGRAM ORBITS
      INCLUDE 'bodies.inc'
      INTEGER NSTEP, S
      PARAMETER (NSTEP = 50)
      DOUBLE PRECISION DT
      DT = 0.001D0
      CALL SETUP
      DO 10 S = 1, NSTEP
         CALL STEP(DT)
   10 CONTINUE
      CALL REPORT
      END
C
C     SETUP -- positions on a lattice, velocities and masses.
      SUBROUTINE SETUP
      INCLUDE 'bodies.inc'
      INTEGER I
      CALL SEEDS
      DO 10 I = 1, NB
         M(I) = 1.0D0 + 0.01D0 * I
         V(1, I) = 0.0D0
         V(2, I) = 0.0D0
         V(3, I) = 0.0D0
   10 CONTINUE
      END
C
C     SEEDS -- the lattice.
      SUBROUTINE SEEDS
      INCLUDE 'bodies.inc'
      INTEGER I
      DO 10 I = 1, NB
         X(1, I) = MOD(I, 4) * 1.0D0
         X(2, I) = MOD(I / 4, 4) * 1.0D0
         X(3, I) = (I / 16) * 1.0D0
   10 CONTINUE
      END
C
C     STEP -- one kick-drift step.
      SUBROUTINE STEP(DT)
      DOUBLE PRECISION DT
      CALL FORCES
      CALL KICK(DT)
      CALL DRIFT(DT)
      END
