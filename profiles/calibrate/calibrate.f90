! Calibration of the Generic/f77 profile: times each kernel of kernels.f90
! and prints its cost in nanoseconds per element (per call for the call
! kernels, per outer iteration for the loop kernels).  Run by hand, as the
! README beside the profile sources says; the build never runs it.
! The kernels take their arrays through implicit interfaces, old style, so
! the one driver routine serves every type.

program calibrate
  implicit none
  integer, parameter :: n = 512
  integer :: i, ix(n), jx(n)
  integer(4) :: i4a(n), i4b(n), i4c(n)
  integer(8) :: i8a(n), i8b(n), i8c(n)
  real(4) :: r4a(n), r4b(n), r4c(n)
  real(8) :: r8a(n), r8b(n), r8c(n), b2(n, 4)
  real(16) :: qa(n), qb(n), qc(n)
  complex(4) :: c8a(n), c8b(n), c8c(n)
  complex(8) :: c16a(n), c16b(n), c16c(n)
  complex(16) :: c32a(n), c32b(n), c32c(n)
  logical :: la(n), lb(n), lc(n)
  character(8) :: sa(n), sb(n), sc(n)
  character(4) :: s4b(n), s4c(n)
  external cp_i4, ng_i4, ad_i4, sb_i4, ml_i4, dv_i4, pi_i4, eq_i4
  external cp_i8, ng_i8, ad_i8, sb_i8, ml_i8, dv_i8, pi_i8, eq_i8
  external cp_r4, ng_r4, ad_r4, sb_r4, ml_r4, dv_r4, pi_r4, eq_r4
  external cp_r8, ng_r8, ad_r8, sb_r8, ml_r8, dv_r8, pi_r8, eq_r8
  external cp_r16, ng_r16, ad_r16, sb_r16, ml_r16, dv_r16, pi_r16, eq_r16
  external cp_c8, ng_c8, ad_c8, sb_c8, ml_c8, dv_c8, pi_c8, eq_c8
  external cp_c16, ng_c16, ad_c16, sb_c16, ml_c16, dv_c16, pi_c16, eq_c16
  external cp_c32, ng_c32, ad_c32, sb_c32, ml_c32, dv_c32, pi_c32, eq_c32
  external pw_r4, pw_r8, pw_c16, lt_i4, lt_r8
  external cv_i4_r4, cv_i4_r8, cv_r4_i4, cv_r8_i4, cv_r4_r8, cv_r8_r4
  external cv_i4_i8, cv_r8_r16, cv_r16_r8, cv_r8_c16, cv_c16_r8
  external cp_l4, an_l4, eqv_l4, not_l4, cp_ch, eq_ch, cc_ch
  external sqrt_r4, exp_r4, log_r4, sin_r4, abs_r4
  external sqrt_r8, exp_r8, log_r8, sin_r8, abs_r8
  external sqrt_c8, exp_c8, log_c8, sin_c8, abs_c8
  external sqrt_c16, exp_c16, log_c16, sin_c16, abs_c16
  external tan_r8, atan_r8, asin_r8, atan2_r8, sinh_r8, log10_r8
  external mod_r8, mod_i4, max_r8, sign_r8, nint_r8, aint_r8
  external exp_r16, sqrt_r16, len_ch, index_ch, ichar_ch, cmplx_r8
  external ix1, ix2, loops, calls0, calls4, callsf

  do i = 1, n
    i4b(i) = i
    i4c(i) = mod(i, 7) + 1
    i8b(i) = i
    i8c(i) = mod(i, 7) + 1
    r8b(i) = 1.0d0 + real(i, 8) / n
    r8c(i) = 2.0d0 - real(i, 8) / n
    r4b(i) = real(r8b(i), 4)
    r4c(i) = real(r8c(i), 4)
    qb(i) = r8b(i)
    qc(i) = r8c(i)
    c8b(i) = cmplx(r4b(i), r4c(i))
    c8c(i) = cmplx(r4c(i), r4b(i))
    c16b(i) = cmplx(r8b(i), r8c(i), 8)
    c16c(i) = cmplx(r8c(i), r8b(i), 8)
    c32b(i) = c16b(i)
    c32c(i) = c16c(i)
    lb(i) = mod(i, 3) == 0
    lc(i) = mod(i, 5) == 0
    write (sb(i), '(a5, i3.3)') 'value', mod(i, 1000)
    ix(i) = mod(i * 37, n) + 1
    jx(i) = mod(i, 4) + 1
  end do
  do i = 1, n
    sc(i) = sb(n + 1 - i)
    s4b(i) = sb(i)(1:4)
    s4c(i) = sc(i)(5:8)
  end do
  b2 = 1.0d0

  call run('cp_i4', cp_i4, i4a, i4b, i4c, 3)
  call run('ng_i4', ng_i4, i4a, i4b, i4c, 3)
  call run('ad_i4', ad_i4, i4a, i4b, i4c, 3)
  call run('sb_i4', sb_i4, i4a, i4b, i4c, 3)
  call run('ml_i4', ml_i4, i4a, i4b, i4c, 3)
  call run('dv_i4', dv_i4, i4a, i4b, i4c, 3)
  call run('pi_i4', pi_i4, i4a, i4b, i4c, 3)
  call run('eq_i4', eq_i4, la, i4b, i4c, 3)
  call run('cp_i8', cp_i8, i8a, i8b, i8c, 3)
  call run('ng_i8', ng_i8, i8a, i8b, i8c, 3)
  call run('ad_i8', ad_i8, i8a, i8b, i8c, 3)
  call run('sb_i8', sb_i8, i8a, i8b, i8c, 3)
  call run('ml_i8', ml_i8, i8a, i8b, i8c, 3)
  call run('dv_i8', dv_i8, i8a, i8b, i8c, 3)
  call run('pi_i8', pi_i8, i8a, i8b, i8c, 3)
  call run('eq_i8', eq_i8, la, i8b, i8c, 3)
  call run('cp_r4', cp_r4, r4a, r4b, r4c, 3)
  call run('ng_r4', ng_r4, r4a, r4b, r4c, 3)
  call run('ad_r4', ad_r4, r4a, r4b, r4c, 3)
  call run('sb_r4', sb_r4, r4a, r4b, r4c, 3)
  call run('ml_r4', ml_r4, r4a, r4b, r4c, 3)
  call run('dv_r4', dv_r4, r4a, r4b, r4c, 3)
  call run('pi_r4', pi_r4, r4a, r4b, r4c, 3)
  call run('eq_r4', eq_r4, la, r4b, r4c, 3)
  call run('cp_r8', cp_r8, r8a, r8b, r8c, 3)
  call run('ng_r8', ng_r8, r8a, r8b, r8c, 3)
  call run('ad_r8', ad_r8, r8a, r8b, r8c, 3)
  call run('sb_r8', sb_r8, r8a, r8b, r8c, 3)
  call run('ml_r8', ml_r8, r8a, r8b, r8c, 3)
  call run('dv_r8', dv_r8, r8a, r8b, r8c, 3)
  call run('pi_r8', pi_r8, r8a, r8b, r8c, 3)
  call run('eq_r8', eq_r8, la, r8b, r8c, 3)
  call run('cp_r16', cp_r16, qa, qb, qc, 3)
  call run('ng_r16', ng_r16, qa, qb, qc, 3)
  call run('ad_r16', ad_r16, qa, qb, qc, 3)
  call run('sb_r16', sb_r16, qa, qb, qc, 3)
  call run('ml_r16', ml_r16, qa, qb, qc, 3)
  call run('dv_r16', dv_r16, qa, qb, qc, 3)
  call run('pi_r16', pi_r16, qa, qb, qc, 3)
  call run('eq_r16', eq_r16, la, qb, qc, 3)
  call run('cp_c8', cp_c8, c8a, c8b, c8c, 3)
  call run('ng_c8', ng_c8, c8a, c8b, c8c, 3)
  call run('ad_c8', ad_c8, c8a, c8b, c8c, 3)
  call run('sb_c8', sb_c8, c8a, c8b, c8c, 3)
  call run('ml_c8', ml_c8, c8a, c8b, c8c, 3)
  call run('dv_c8', dv_c8, c8a, c8b, c8c, 3)
  call run('pi_c8', pi_c8, c8a, c8b, c8c, 3)
  call run('eq_c8', eq_c8, la, c8b, c8c, 3)
  call run('cp_c16', cp_c16, c16a, c16b, c16c, 3)
  call run('ng_c16', ng_c16, c16a, c16b, c16c, 3)
  call run('ad_c16', ad_c16, c16a, c16b, c16c, 3)
  call run('sb_c16', sb_c16, c16a, c16b, c16c, 3)
  call run('ml_c16', ml_c16, c16a, c16b, c16c, 3)
  call run('dv_c16', dv_c16, c16a, c16b, c16c, 3)
  call run('pi_c16', pi_c16, c16a, c16b, c16c, 3)
  call run('eq_c16', eq_c16, la, c16b, c16c, 3)
  call run('cp_c32', cp_c32, c32a, c32b, c32c, 3)
  call run('ng_c32', ng_c32, c32a, c32b, c32c, 3)
  call run('ad_c32', ad_c32, c32a, c32b, c32c, 3)
  call run('sb_c32', sb_c32, c32a, c32b, c32c, 3)
  call run('ml_c32', ml_c32, c32a, c32b, c32c, 3)
  call run('dv_c32', dv_c32, c32a, c32b, c32c, 3)
  call run('pi_c32', pi_c32, c32a, c32b, c32c, 3)
  call run('eq_c32', eq_c32, la, c32b, c32c, 3)
  call run('pw_r4', pw_r4, r4a, r4b, r4c, 3)
  call run('pw_r8', pw_r8, r8a, r8b, r8c, 3)
  call run('pw_c16', pw_c16, c16a, c16b, c16c, 3)
  call run('lt_i4', lt_i4, la, i4b, i4c, 3)
  call run('lt_r8', lt_r8, la, r8b, r8c, 3)
  call run('cv_i4_r4', cv_i4_r4, r4a, i4b, i4c, 3)
  call run('cv_i4_r8', cv_i4_r8, r8a, i4b, i4c, 3)
  call run('cv_r4_i4', cv_r4_i4, i4a, r4b, r4c, 3)
  call run('cv_r8_i4', cv_r8_i4, i4a, r8b, r8c, 3)
  call run('cv_r4_r8', cv_r4_r8, r8a, r4b, r4c, 3)
  call run('cv_r8_r4', cv_r8_r4, r4a, r8b, r8c, 3)
  call run('cv_i4_i8', cv_i4_i8, i8a, i4b, i4c, 3)
  call run('cv_r8_r16', cv_r8_r16, qa, r8b, r8c, 3)
  call run('cv_r16_r8', cv_r16_r8, r8a, qb, qc, 3)
  call run('cv_r8_c16', cv_r8_c16, c16a, r8b, r8c, 3)
  call run('cv_c16_r8', cv_c16_r8, r8a, c16b, c16c, 3)
  call run('cp_l4', cp_l4, la, lb, lc, 3)
  call run('an_l4', an_l4, la, lb, lc, 3)
  call run('eqv_l4', eqv_l4, la, lb, lc, 3)
  call run('not_l4', not_l4, la, lb, lc, 3)
  call run('cp_ch', cp_ch, sa, sb, sc, 3)
  call run('eq_ch', eq_ch, la, sb, sc, 3)
  call run('cc_ch', cc_ch, sa, s4b, s4c, 3)
  call run('sqrt_r4', sqrt_r4, r4a, r4b, r4c, 3)
  call run('exp_r4', exp_r4, r4a, r4b, r4c, 3)
  call run('log_r4', log_r4, r4a, r4b, r4c, 3)
  call run('sin_r4', sin_r4, r4a, r4b, r4c, 3)
  call run('abs_r4', abs_r4, r4a, r4b, r4c, 3)
  call run('sqrt_r8', sqrt_r8, r8a, r8b, r8c, 3)
  call run('exp_r8', exp_r8, r8a, r8b, r8c, 3)
  call run('log_r8', log_r8, r8a, r8b, r8c, 3)
  call run('sin_r8', sin_r8, r8a, r8b, r8c, 3)
  call run('abs_r8', abs_r8, r8a, r8b, r8c, 3)
  call run('sqrt_c8', sqrt_c8, c8a, c8b, c8c, 3)
  call run('exp_c8', exp_c8, c8a, c8b, c8c, 3)
  call run('log_c8', log_c8, c8a, c8b, c8c, 3)
  call run('sin_c8', sin_c8, c8a, c8b, c8c, 3)
  call run('abs_c8', abs_c8, r4a, c8b, c8c, 3)
  call run('sqrt_c16', sqrt_c16, c16a, c16b, c16c, 3)
  call run('exp_c16', exp_c16, c16a, c16b, c16c, 3)
  call run('log_c16', log_c16, c16a, c16b, c16c, 3)
  call run('sin_c16', sin_c16, c16a, c16b, c16c, 3)
  call run('abs_c16', abs_c16, r8a, c16b, c16c, 3)
  call run('tan_r8', tan_r8, r8a, r8b, r8c, 3)
  call run('atan_r8', atan_r8, r8a, r8b, r8c, 3)
  call run('asin_r8', asin_r8, r8a, r8b, r8c, 3)
  call run('atan2_r8', atan2_r8, r8a, r8b, r8c, 3)
  call run('sinh_r8', sinh_r8, r8a, r8b, r8c, 3)
  call run('log10_r8', log10_r8, r8a, r8b, r8c, 3)
  call run('mod_r8', mod_r8, r8a, r8b, r8c, 3)
  call run('mod_i4', mod_i4, i4a, i4b, i4c, 3)
  call run('max_r8', max_r8, r8a, r8b, r8c, 3)
  call run('sign_r8', sign_r8, r8a, r8b, r8c, 3)
  call run('nint_r8', nint_r8, i4a, r8b, r8c, 3)
  call run('aint_r8', aint_r8, r8a, r8b, r8c, 3)
  call run('exp_r16', exp_r16, qa, qb, qc, 3)
  call run('sqrt_r16', sqrt_r16, qa, qb, qc, 3)
  call run('len_ch', len_ch, i4a, sb, sc, 3)
  call run('index_ch', index_ch, i4a, sb, sc, 3)
  call run('ichar_ch', ichar_ch, i4a, sb, sc, 3)
  call run('cmplx_r8', cmplx_r8, c16a, r8b, r8c, 3)
  call run('ix1', ix1, r8a, r8b, ix, jx)
  call run('ix2', ix2, r8a, b2, ix, jx)
  call run('loop_k1', loops, r8a, r8b, r8c, 1)
  call run('loop_k2', loops, r8a, r8b, r8c, 2)
  call run('call0', calls0, r8a, r8b, r8c, 3)
  call run('call4', calls4, r8a, r8b, r8c, 3)
  call run('callf', callsf, r8a, r8b, r8c, 3)
end program

! Times kern(n, a, b, c, k), doubling the repetitions until a run takes at
! least 50 ms, and prints the best of three such runs per element.
subroutine run(label, kern, a, b, c, k)
  implicit none
  character(*) label
  external kern
  integer a(*), b(*), c(*), k
  integer, parameter :: n = 512
  integer(8) :: t0, t1, rate, reps, r
  integer :: trial
  real(8) :: best, seconds
  best = huge(best)
  do trial = 1, 3
    reps = 16
    do
      call system_clock(t0, rate)
      do r = 1, reps
        call kern(n, a, b, c, k)
      end do
      call system_clock(t1)
      seconds = real(t1 - t0, 8) / real(rate, 8)
      if (seconds >= 0.05d0) exit
      reps = reps * 2
    end do
    best = min(best, seconds / (real(reps, 8) * n))
  end do
  write (*, '(a12, f12.3)') label, best * 1.0d9
end subroutine
