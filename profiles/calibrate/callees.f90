! Empty callees of the call kernels, in a file of their own so that the
! compiler cannot inline them into the calling loops.
subroutine empty0(); end
subroutine empty4(p, q, r, s); real(8) p, q, r, s; end
real(8) function fone(x); real(8) x; fone = x; end
