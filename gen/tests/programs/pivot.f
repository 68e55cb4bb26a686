C zarn-sequential: flow 3647 FILL's loop writes IPVT(J) to J = N, which IPVT(LIPVT) does not bound
C zarn-sequential: dynamic 3647 FILL's loop writes IPVT(J) to J = N, which IPVT(LIPVT) does not bound
c     A work array that a loop writes only under a condition, passed as a
c     single element where the condition is false (a factorisation called
c     without pivoting gets a one-element pivot array and its length 1):
c     the parallel run must not move the section the loop would write,
c     which lies past the argument's end. Then the same routine with the
c     condition true and a full-length array, whose values must arrive.
c     What the loop reaches (IPVT(1) to IPVT(N)) says nothing of where the
c     argument ends (IPVT(LIPVT)), so the loop stays sequential; the parts
c     once moved the section cut at the declared bound instead, which a
c     wrap or a halo past a dummy's bound does not survive (wraps.f).
      program pivot
      integer n, iw(1), j
      parameter (n = 3000)
      double precision a(n), s
      iw(1) = 7
      call fill(a, n, .false., iw, 1)
      s = 0.0d0
      do 10 j = 1, n
         s = s + a(j)
 10   continue
      print '(f20.6, i6)', s, iw(1)
      call full(a, n)
      end
      subroutine full(a, n)
      integer n, jw(3000), j
      double precision a(n), s
      do 20 j = 1, n
         jw(j) = -j
 20   continue
      call fill(a, n, .true., jw, n)
      s = 0.0d0
      do 30 j = 1, n
         s = s + a(j)*jw(j)
 30   continue
      print '(f24.6)', s
      end
      subroutine fill(a, n, pivot, ipvt, lipvt)
      integer n, lipvt, ipvt(lipvt), j, k
      logical pivot
      double precision a(n), w
      do 10 j = 1, n
         w = 0.0d0
         do 5 k = 1, 200
            w = w + sqrt(dble(j + k))
  5      continue
         a(j) = w
         if (pivot .and. mod(j, 3) .ne. 0) ipvt(j) = n + 1 - j
 10   continue
      end
