      SUBROUTINE IOPUT(K)
      WRITE (*, '(A, I4)') ' app result', K
      END
