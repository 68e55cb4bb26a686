C     The statements of statements.f; each kernel runs its own N*N times
C     (the stencil (N-2)**2 times).
      SUBROUTINE KAXPYC(N, A, C, T)
      INTEGER N, I, J
      DOUBLE PRECISION A(N, N), C(N, N), T
      DO 20 J = 1, N
         DO 10 I = 1, N
            C(I, J) = C(I, J) + T * A(I, J)
   10    CONTINUE
   20 CONTINUE
      END
      SUBROUTINE KDOT(N, A, B, C)
      INTEGER N, I, J, K
      DOUBLE PRECISION A(N, N), B(N, N), C(N, N), S
      DO 20 I = 1, N
         S = 0.0D0
         DO 10 K = 1, N
            S = S + A(I, K) * B(K, I)
   10    CONTINUE
         C(I, 1) = S
   20 CONTINUE
      END
      SUBROUTINE KSTEN(N, U, V)
      INTEGER N, I, J
      DOUBLE PRECISION U(N, N), V(N, N)
      DO 20 J = 2, N - 1
         DO 10 I = 2, N - 1
            U(I, J) = 0.25D0 * (V(I - 1, J) + V(I + 1, J) + V(I, J - 1)
     &                + V(I, J + 1))
   10    CONTINUE
   20 CONTINUE
      END
      SUBROUTINE KSCALE(N, C, BETA)
      INTEGER N, I, J
      DOUBLE PRECISION C(N, N), BETA
      DO 20 J = 1, N
         DO 10 I = 1, N
            C(I, J) = BETA * C(I, J)
   10    CONTINUE
   20 CONTINUE
      END
      SUBROUTINE KAXPY(M, Y, X, A)
      INTEGER M, I
      DOUBLE PRECISION Y(M), X(M), A
      DO 10 I = 1, M
         Y(I) = Y(I) + A * X(I)
   10 CONTINUE
      END
      SUBROUTINE KZERO(N, C)
      INTEGER N, I, J
      DOUBLE PRECISION C(N, N)
      DO 20 J = 1, N
         DO 10 I = 1, N
            C(I, J) = 0.0D0
   10    CONTINUE
   20 CONTINUE
      END
      SUBROUTINE KINT(M, IA, IB, IC, K)
      INTEGER M, I, K, IA(M), IB(M), IC(M)
      DO 10 I = 1, M
         IA(I) = IB(I) + 2 * IC(I) - K
   10 CONTINUE
      END
      SUBROUTINE KDIV(M, Y, X, Z)
      INTEGER M, I
      DOUBLE PRECISION Y(M), X(M), Z(M)
      DO 10 I = 1, M
         Y(I) = X(I) / Z(I)
   10 CONTINUE
      END
      SUBROUTINE KMAX(M, X, S)
      INTEGER M, I
      DOUBLE PRECISION X(M), S
      DO 10 I = 1, M
         IF (X(I) .GT. S) S = X(I)
   10 CONTINUE
      END
      SUBROUTINE KCOPY(N, A, B)
      INTEGER N, I, J
      DOUBLE PRECISION A(N, N), B(N, N)
      DO 20 J = 1, N
         DO 10 I = 1, N
            A(I, J) = B(I, J) + 1.0D0
   10    CONTINUE
   20 CONTINUE
      END
