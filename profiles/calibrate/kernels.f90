! Kernels of the calibration program: one statement each, run over arrays
! that stay in the first-level cache.  Kept in a file of their own so that
! the compiler cannot inline them into the timing loop.

! Arithmetic and equality for every numeric type.
subroutine cp_i4(n, a, b, c, k); integer n, k, i; integer(4) a(n); integer(4) b(n), c(n); do i = 1, n; a(i) = b(i); end do; end
subroutine ng_i4(n, a, b, c, k); integer n, k, i; integer(4) a(n); integer(4) b(n), c(n); do i = 1, n; a(i) = -b(i); end do; end
subroutine ad_i4(n, a, b, c, k); integer n, k, i; integer(4) a(n); integer(4) b(n), c(n); do i = 1, n; a(i) = b(i) + c(i); end do; end
subroutine sb_i4(n, a, b, c, k); integer n, k, i; integer(4) a(n); integer(4) b(n), c(n); do i = 1, n; a(i) = b(i) - c(i); end do; end
subroutine ml_i4(n, a, b, c, k); integer n, k, i; integer(4) a(n); integer(4) b(n), c(n); do i = 1, n; a(i) = b(i) * c(i); end do; end
subroutine dv_i4(n, a, b, c, k); integer n, k, i; integer(4) a(n); integer(4) b(n), c(n); do i = 1, n; a(i) = b(i) / c(i); end do; end
subroutine pi_i4(n, a, b, c, k); integer n, k, i; integer(4) a(n); integer(4) b(n), c(n); do i = 1, n; a(i) = b(i) ** k; end do; end
subroutine eq_i4(n, a, b, c, k); integer n, k, i; logical a(n); integer(4) b(n), c(n); do i = 1, n; a(i) = b(i) .eq. c(i); end do; end
subroutine cp_i8(n, a, b, c, k); integer n, k, i; integer(8) a(n); integer(8) b(n), c(n); do i = 1, n; a(i) = b(i); end do; end
subroutine ng_i8(n, a, b, c, k); integer n, k, i; integer(8) a(n); integer(8) b(n), c(n); do i = 1, n; a(i) = -b(i); end do; end
subroutine ad_i8(n, a, b, c, k); integer n, k, i; integer(8) a(n); integer(8) b(n), c(n); do i = 1, n; a(i) = b(i) + c(i); end do; end
subroutine sb_i8(n, a, b, c, k); integer n, k, i; integer(8) a(n); integer(8) b(n), c(n); do i = 1, n; a(i) = b(i) - c(i); end do; end
subroutine ml_i8(n, a, b, c, k); integer n, k, i; integer(8) a(n); integer(8) b(n), c(n); do i = 1, n; a(i) = b(i) * c(i); end do; end
subroutine dv_i8(n, a, b, c, k); integer n, k, i; integer(8) a(n); integer(8) b(n), c(n); do i = 1, n; a(i) = b(i) / c(i); end do; end
subroutine pi_i8(n, a, b, c, k); integer n, k, i; integer(8) a(n); integer(8) b(n), c(n); do i = 1, n; a(i) = b(i) ** k; end do; end
subroutine eq_i8(n, a, b, c, k); integer n, k, i; logical a(n); integer(8) b(n), c(n); do i = 1, n; a(i) = b(i) .eq. c(i); end do; end
subroutine cp_r4(n, a, b, c, k); integer n, k, i; real(4) a(n); real(4) b(n), c(n); do i = 1, n; a(i) = b(i); end do; end
subroutine ng_r4(n, a, b, c, k); integer n, k, i; real(4) a(n); real(4) b(n), c(n); do i = 1, n; a(i) = -b(i); end do; end
subroutine ad_r4(n, a, b, c, k); integer n, k, i; real(4) a(n); real(4) b(n), c(n); do i = 1, n; a(i) = b(i) + c(i); end do; end
subroutine sb_r4(n, a, b, c, k); integer n, k, i; real(4) a(n); real(4) b(n), c(n); do i = 1, n; a(i) = b(i) - c(i); end do; end
subroutine ml_r4(n, a, b, c, k); integer n, k, i; real(4) a(n); real(4) b(n), c(n); do i = 1, n; a(i) = b(i) * c(i); end do; end
subroutine dv_r4(n, a, b, c, k); integer n, k, i; real(4) a(n); real(4) b(n), c(n); do i = 1, n; a(i) = b(i) / c(i); end do; end
subroutine pi_r4(n, a, b, c, k); integer n, k, i; real(4) a(n); real(4) b(n), c(n); do i = 1, n; a(i) = b(i) ** k; end do; end
subroutine eq_r4(n, a, b, c, k); integer n, k, i; logical a(n); real(4) b(n), c(n); do i = 1, n; a(i) = b(i) .eq. c(i); end do; end
subroutine cp_r8(n, a, b, c, k); integer n, k, i; real(8) a(n); real(8) b(n), c(n); do i = 1, n; a(i) = b(i); end do; end
subroutine ng_r8(n, a, b, c, k); integer n, k, i; real(8) a(n); real(8) b(n), c(n); do i = 1, n; a(i) = -b(i); end do; end
subroutine ad_r8(n, a, b, c, k); integer n, k, i; real(8) a(n); real(8) b(n), c(n); do i = 1, n; a(i) = b(i) + c(i); end do; end
subroutine sb_r8(n, a, b, c, k); integer n, k, i; real(8) a(n); real(8) b(n), c(n); do i = 1, n; a(i) = b(i) - c(i); end do; end
subroutine ml_r8(n, a, b, c, k); integer n, k, i; real(8) a(n); real(8) b(n), c(n); do i = 1, n; a(i) = b(i) * c(i); end do; end
subroutine dv_r8(n, a, b, c, k); integer n, k, i; real(8) a(n); real(8) b(n), c(n); do i = 1, n; a(i) = b(i) / c(i); end do; end
subroutine pi_r8(n, a, b, c, k); integer n, k, i; real(8) a(n); real(8) b(n), c(n); do i = 1, n; a(i) = b(i) ** k; end do; end
subroutine eq_r8(n, a, b, c, k); integer n, k, i; logical a(n); real(8) b(n), c(n); do i = 1, n; a(i) = b(i) .eq. c(i); end do; end
subroutine cp_r16(n, a, b, c, k); integer n, k, i; real(16) a(n); real(16) b(n), c(n); do i = 1, n; a(i) = b(i); end do; end
subroutine ng_r16(n, a, b, c, k); integer n, k, i; real(16) a(n); real(16) b(n), c(n); do i = 1, n; a(i) = -b(i); end do; end
subroutine ad_r16(n, a, b, c, k); integer n, k, i; real(16) a(n); real(16) b(n), c(n); do i = 1, n; a(i) = b(i) + c(i); end do; end
subroutine sb_r16(n, a, b, c, k); integer n, k, i; real(16) a(n); real(16) b(n), c(n); do i = 1, n; a(i) = b(i) - c(i); end do; end
subroutine ml_r16(n, a, b, c, k); integer n, k, i; real(16) a(n); real(16) b(n), c(n); do i = 1, n; a(i) = b(i) * c(i); end do; end
subroutine dv_r16(n, a, b, c, k); integer n, k, i; real(16) a(n); real(16) b(n), c(n); do i = 1, n; a(i) = b(i) / c(i); end do; end
subroutine pi_r16(n, a, b, c, k); integer n, k, i; real(16) a(n); real(16) b(n), c(n); do i = 1, n; a(i) = b(i) ** k; end do; end
subroutine eq_r16(n, a, b, c, k); integer n, k, i; logical a(n); real(16) b(n), c(n); do i = 1, n; a(i) = b(i) .eq. c(i); end do; end
subroutine cp_c8(n, a, b, c, k); integer n, k, i; complex(4) a(n); complex(4) b(n), c(n); do i = 1, n; a(i) = b(i); end do; end
subroutine ng_c8(n, a, b, c, k); integer n, k, i; complex(4) a(n); complex(4) b(n), c(n); do i = 1, n; a(i) = -b(i); end do; end
subroutine ad_c8(n, a, b, c, k); integer n, k, i; complex(4) a(n); complex(4) b(n), c(n); do i = 1, n; a(i) = b(i) + c(i); end do; end
subroutine sb_c8(n, a, b, c, k); integer n, k, i; complex(4) a(n); complex(4) b(n), c(n); do i = 1, n; a(i) = b(i) - c(i); end do; end
subroutine ml_c8(n, a, b, c, k); integer n, k, i; complex(4) a(n); complex(4) b(n), c(n); do i = 1, n; a(i) = b(i) * c(i); end do; end
subroutine dv_c8(n, a, b, c, k); integer n, k, i; complex(4) a(n); complex(4) b(n), c(n); do i = 1, n; a(i) = b(i) / c(i); end do; end
subroutine pi_c8(n, a, b, c, k); integer n, k, i; complex(4) a(n); complex(4) b(n), c(n); do i = 1, n; a(i) = b(i) ** k; end do; end
subroutine eq_c8(n, a, b, c, k); integer n, k, i; logical a(n); complex(4) b(n), c(n); do i = 1, n; a(i) = b(i) .eq. c(i); end do; end
subroutine cp_c16(n, a, b, c, k); integer n, k, i; complex(8) a(n); complex(8) b(n), c(n); do i = 1, n; a(i) = b(i); end do; end
subroutine ng_c16(n, a, b, c, k); integer n, k, i; complex(8) a(n); complex(8) b(n), c(n); do i = 1, n; a(i) = -b(i); end do; end
subroutine ad_c16(n, a, b, c, k); integer n, k, i; complex(8) a(n); complex(8) b(n), c(n); do i = 1, n; a(i) = b(i) + c(i); end do; end
subroutine sb_c16(n, a, b, c, k); integer n, k, i; complex(8) a(n); complex(8) b(n), c(n); do i = 1, n; a(i) = b(i) - c(i); end do; end
subroutine ml_c16(n, a, b, c, k); integer n, k, i; complex(8) a(n); complex(8) b(n), c(n); do i = 1, n; a(i) = b(i) * c(i); end do; end
subroutine dv_c16(n, a, b, c, k); integer n, k, i; complex(8) a(n); complex(8) b(n), c(n); do i = 1, n; a(i) = b(i) / c(i); end do; end
subroutine pi_c16(n, a, b, c, k); integer n, k, i; complex(8) a(n); complex(8) b(n), c(n); do i = 1, n; a(i) = b(i) ** k; end do; end
subroutine eq_c16(n, a, b, c, k); integer n, k, i; logical a(n); complex(8) b(n), c(n); do i = 1, n; a(i) = b(i) .eq. c(i); end do; end
subroutine cp_c32(n, a, b, c, k); integer n, k, i; complex(16) a(n); complex(16) b(n), c(n); do i = 1, n; a(i) = b(i); end do; end
subroutine ng_c32(n, a, b, c, k); integer n, k, i; complex(16) a(n); complex(16) b(n), c(n); do i = 1, n; a(i) = -b(i); end do; end
subroutine ad_c32(n, a, b, c, k); integer n, k, i; complex(16) a(n); complex(16) b(n), c(n); do i = 1, n; a(i) = b(i) + c(i); end do; end
subroutine sb_c32(n, a, b, c, k); integer n, k, i; complex(16) a(n); complex(16) b(n), c(n); do i = 1, n; a(i) = b(i) - c(i); end do; end
subroutine ml_c32(n, a, b, c, k); integer n, k, i; complex(16) a(n); complex(16) b(n), c(n); do i = 1, n; a(i) = b(i) * c(i); end do; end
subroutine dv_c32(n, a, b, c, k); integer n, k, i; complex(16) a(n); complex(16) b(n), c(n); do i = 1, n; a(i) = b(i) / c(i); end do; end
subroutine pi_c32(n, a, b, c, k); integer n, k, i; complex(16) a(n); complex(16) b(n), c(n); do i = 1, n; a(i) = b(i) ** k; end do; end
subroutine eq_c32(n, a, b, c, k); integer n, k, i; logical a(n); complex(16) b(n), c(n); do i = 1, n; a(i) = b(i) .eq. c(i); end do; end

! Real powers and ordering comparisons.
subroutine pw_r4(n, a, b, c, k); integer n, k, i; real(4) a(n); real(4) b(n), c(n); do i = 1, n; a(i) = b(i) ** c(i); end do; end
subroutine pw_r8(n, a, b, c, k); integer n, k, i; real(8) a(n); real(8) b(n), c(n); do i = 1, n; a(i) = b(i) ** c(i); end do; end
subroutine pw_c16(n, a, b, c, k); integer n, k, i; complex(8) a(n); complex(8) b(n), c(n); do i = 1, n; a(i) = b(i) ** c(i); end do; end
subroutine lt_i4(n, a, b, c, k); integer n, k, i; logical a(n); integer(4) b(n), c(n); do i = 1, n; a(i) = b(i) .lt. c(i); end do; end
subroutine lt_r8(n, a, b, c, k); integer n, k, i; logical a(n); real(8) b(n), c(n); do i = 1, n; a(i) = b(i) .lt. c(i); end do; end

! Conversions: the assignment converts b's type to a's.
subroutine cv_i4_r4(n, a, b, c, k); integer n, k, i; real(4) a(n); integer(4) b(n), c(n); do i = 1, n; a(i) = b(i); end do; end
subroutine cv_i4_r8(n, a, b, c, k); integer n, k, i; real(8) a(n); integer(4) b(n), c(n); do i = 1, n; a(i) = b(i); end do; end
subroutine cv_r4_i4(n, a, b, c, k); integer n, k, i; integer(4) a(n); real(4) b(n), c(n); do i = 1, n; a(i) = b(i); end do; end
subroutine cv_r8_i4(n, a, b, c, k); integer n, k, i; integer(4) a(n); real(8) b(n), c(n); do i = 1, n; a(i) = b(i); end do; end
subroutine cv_r4_r8(n, a, b, c, k); integer n, k, i; real(8) a(n); real(4) b(n), c(n); do i = 1, n; a(i) = b(i); end do; end
subroutine cv_r8_r4(n, a, b, c, k); integer n, k, i; real(4) a(n); real(8) b(n), c(n); do i = 1, n; a(i) = b(i); end do; end
subroutine cv_i4_i8(n, a, b, c, k); integer n, k, i; integer(8) a(n); integer(4) b(n), c(n); do i = 1, n; a(i) = b(i); end do; end
subroutine cv_r8_r16(n, a, b, c, k); integer n, k, i; real(16) a(n); real(8) b(n), c(n); do i = 1, n; a(i) = b(i); end do; end
subroutine cv_r16_r8(n, a, b, c, k); integer n, k, i; real(8) a(n); real(16) b(n), c(n); do i = 1, n; a(i) = b(i); end do; end
subroutine cv_r8_c16(n, a, b, c, k); integer n, k, i; complex(8) a(n); real(8) b(n), c(n); do i = 1, n; a(i) = b(i); end do; end
subroutine cv_c16_r8(n, a, b, c, k); integer n, k, i; real(8) a(n); complex(8) b(n), c(n); do i = 1, n; a(i) = b(i); end do; end

! Logical operators.
subroutine cp_l4(n, a, b, c, k); integer n, k, i; logical a(n); logical b(n), c(n); do i = 1, n; a(i) = b(i); end do; end
subroutine an_l4(n, a, b, c, k); integer n, k, i; logical a(n); logical b(n), c(n); do i = 1, n; a(i) = b(i) .and. c(i); end do; end
subroutine eqv_l4(n, a, b, c, k); integer n, k, i; logical a(n); logical b(n), c(n); do i = 1, n; a(i) = b(i) .eqv. c(i); end do; end
subroutine not_l4(n, a, b, c, k); integer n, k, i; logical a(n); logical b(n), c(n); do i = 1, n; a(i) = .not. b(i); end do; end

! Character assignment, comparison and concatenation.
subroutine cp_ch(n, a, b, c, k); integer n, k, i; character(8) a(n); character(8) b(n), c(n); do i = 1, n; a(i) = b(i); end do; end
subroutine eq_ch(n, a, b, c, k); integer n, k, i; logical a(n); character(8) b(n), c(n); do i = 1, n; a(i) = b(i) .eq. c(i); end do; end
subroutine cc_ch(n, a, b, c, k); integer n, k, i; character(8) a(n); character(4) b(n), c(n); do i = 1, n; a(i) = b(i) // c(i); end do; end

! Intrinsic functions.
subroutine sqrt_r4(n, a, b, c, k); integer n, k, i; real(4) a(n); real(4) b(n), c(n); do i = 1, n; a(i) = sqrt(b(i)); end do; end
subroutine exp_r4(n, a, b, c, k); integer n, k, i; real(4) a(n); real(4) b(n), c(n); do i = 1, n; a(i) = exp(b(i)); end do; end
subroutine log_r4(n, a, b, c, k); integer n, k, i; real(4) a(n); real(4) b(n), c(n); do i = 1, n; a(i) = log(b(i)); end do; end
subroutine sin_r4(n, a, b, c, k); integer n, k, i; real(4) a(n); real(4) b(n), c(n); do i = 1, n; a(i) = sin(b(i)); end do; end
subroutine abs_r4(n, a, b, c, k); integer n, k, i; real(4) a(n); real(4) b(n), c(n); do i = 1, n; a(i) = abs(b(i)); end do; end
subroutine sqrt_r8(n, a, b, c, k); integer n, k, i; real(8) a(n); real(8) b(n), c(n); do i = 1, n; a(i) = sqrt(b(i)); end do; end
subroutine exp_r8(n, a, b, c, k); integer n, k, i; real(8) a(n); real(8) b(n), c(n); do i = 1, n; a(i) = exp(b(i)); end do; end
subroutine log_r8(n, a, b, c, k); integer n, k, i; real(8) a(n); real(8) b(n), c(n); do i = 1, n; a(i) = log(b(i)); end do; end
subroutine sin_r8(n, a, b, c, k); integer n, k, i; real(8) a(n); real(8) b(n), c(n); do i = 1, n; a(i) = sin(b(i)); end do; end
subroutine abs_r8(n, a, b, c, k); integer n, k, i; real(8) a(n); real(8) b(n), c(n); do i = 1, n; a(i) = abs(b(i)); end do; end
subroutine sqrt_c8(n, a, b, c, k); integer n, k, i; complex(4) a(n); complex(4) b(n), c(n); do i = 1, n; a(i) = sqrt(b(i)); end do; end
subroutine exp_c8(n, a, b, c, k); integer n, k, i; complex(4) a(n); complex(4) b(n), c(n); do i = 1, n; a(i) = exp(b(i)); end do; end
subroutine log_c8(n, a, b, c, k); integer n, k, i; complex(4) a(n); complex(4) b(n), c(n); do i = 1, n; a(i) = log(b(i)); end do; end
subroutine sin_c8(n, a, b, c, k); integer n, k, i; complex(4) a(n); complex(4) b(n), c(n); do i = 1, n; a(i) = sin(b(i)); end do; end
subroutine abs_c8(n, a, b, c, k); integer n, k, i; real(4) a(n); complex(4) b(n), c(n); do i = 1, n; a(i) = abs(b(i)); end do; end
subroutine sqrt_c16(n, a, b, c, k); integer n, k, i; complex(8) a(n); complex(8) b(n), c(n); do i = 1, n; a(i) = sqrt(b(i)); end do; end
subroutine exp_c16(n, a, b, c, k); integer n, k, i; complex(8) a(n); complex(8) b(n), c(n); do i = 1, n; a(i) = exp(b(i)); end do; end
subroutine log_c16(n, a, b, c, k); integer n, k, i; complex(8) a(n); complex(8) b(n), c(n); do i = 1, n; a(i) = log(b(i)); end do; end
subroutine sin_c16(n, a, b, c, k); integer n, k, i; complex(8) a(n); complex(8) b(n), c(n); do i = 1, n; a(i) = sin(b(i)); end do; end
subroutine abs_c16(n, a, b, c, k); integer n, k, i; real(8) a(n); complex(8) b(n), c(n); do i = 1, n; a(i) = abs(b(i)); end do; end
subroutine tan_r8(n, a, b, c, k); integer n, k, i; real(8) a(n); real(8) b(n), c(n); do i = 1, n; a(i) = tan(b(i)); end do; end
subroutine atan_r8(n, a, b, c, k); integer n, k, i; real(8) a(n); real(8) b(n), c(n); do i = 1, n; a(i) = atan(b(i)); end do; end
subroutine asin_r8(n, a, b, c, k); integer n, k, i; real(8) a(n); real(8) b(n), c(n); do i = 1, n; a(i) = asin(b(i) - 1.0d0); end do; end
subroutine atan2_r8(n, a, b, c, k); integer n, k, i; real(8) a(n); real(8) b(n), c(n); do i = 1, n; a(i) = atan2(b(i), c(i)); end do; end
subroutine sinh_r8(n, a, b, c, k); integer n, k, i; real(8) a(n); real(8) b(n), c(n); do i = 1, n; a(i) = sinh(b(i)); end do; end
subroutine log10_r8(n, a, b, c, k); integer n, k, i; real(8) a(n); real(8) b(n), c(n); do i = 1, n; a(i) = log10(b(i)); end do; end
subroutine mod_r8(n, a, b, c, k); integer n, k, i; real(8) a(n); real(8) b(n), c(n); do i = 1, n; a(i) = mod(b(i), c(i)); end do; end
subroutine mod_i4(n, a, b, c, k); integer n, k, i; integer(4) a(n); integer(4) b(n), c(n); do i = 1, n; a(i) = mod(b(i), c(i)); end do; end
subroutine max_r8(n, a, b, c, k); integer n, k, i; real(8) a(n); real(8) b(n), c(n); do i = 1, n; a(i) = max(b(i), c(i)); end do; end
subroutine sign_r8(n, a, b, c, k); integer n, k, i; real(8) a(n); real(8) b(n), c(n); do i = 1, n; a(i) = sign(b(i), c(i)); end do; end
subroutine nint_r8(n, a, b, c, k); integer n, k, i; integer(4) a(n); real(8) b(n), c(n); do i = 1, n; a(i) = nint(b(i)); end do; end
subroutine aint_r8(n, a, b, c, k); integer n, k, i; real(8) a(n); real(8) b(n), c(n); do i = 1, n; a(i) = aint(b(i)); end do; end
subroutine exp_r16(n, a, b, c, k); integer n, k, i; real(16) a(n); real(16) b(n), c(n); do i = 1, n; a(i) = exp(b(i)); end do; end
subroutine sqrt_r16(n, a, b, c, k); integer n, k, i; real(16) a(n); real(16) b(n), c(n); do i = 1, n; a(i) = sqrt(b(i)); end do; end
subroutine len_ch(n, a, b, c, k); integer n, k, i; integer(4) a(n); character(8) b(n), c(n); do i = 1, n; a(i) = len(b(i)); end do; end
subroutine index_ch(n, a, b, c, k); integer n, k, i; integer(4) a(n); character(8) b(n), c(n); do i = 1, n; a(i) = index(b(i), c(i)(5:5)); end do; end
subroutine ichar_ch(n, a, b, c, k); integer n, k, i; integer(4) a(n); character(8) b(n), c(n); do i = 1, n; a(i) = ichar(b(i)(1:1)); end do; end
subroutine cmplx_r8(n, a, b, c, k); integer n, k, i; complex(8) a(n); real(8) b(n), c(n); do i = 1, n; a(i) = dcmplx(b(i), c(i)); end do; end

! Subscripts: a computed subscript, then a second dimension on top.
subroutine ix1(n, a, b, ix, jx); integer n, i, ix(n), jx(n); real(8) a(n), b(n); do i = 1, n; a(i) = b(ix(i)); end do; end
subroutine ix2(n, a, b, ix, jx); integer n, i, ix(n), jx(n); real(8) a(n), b(n, 4); do i = 1, n; a(i) = b(ix(i), jx(i)); end do; end

! Loop organisation: n outer iterations of an inner loop of k trips.
subroutine loops(n, a, b, c, k); integer n, k, i, j; real(8) a(*), b(*), c(*); do j = 1, n; do i = 1, k; a(i) = a(i) + b(i); end do; end do; end

! Calls: n calls of an empty subroutine without and with four arguments, of a function.
subroutine calls0(n, a, b, c, k); integer n, k, j; real(8) a(*), b(*), c(*); do j = 1, n; call empty0(); end do; end
subroutine calls4(n, a, b, c, k); integer n, k, j; real(8) a(*), b(*), c(*); do j = 1, n; call empty4(a(1), a(2), b(1), c(1)); end do; end
subroutine callsf(n, a, b, c, k); integer n, k, j; real(8) a(*), b(*), c(*), fone; do j = 1, n; a(1) = fone(a(1)); end do; end
