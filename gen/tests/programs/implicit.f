C zarn-options: -im
      program implicit
      implicit double precision (a-h, o-z)
      parameter (n = 300)
      dimension a(n)
      save s
      do 10 i = 1, n
        x = 0
        do 20 j = 1, 300
          x = x + sqrt(dble(i + j))
 20     continue
        a(i) = x
 10   continue
      s = 0
      do 30 i = 1, n
        s = s + a(i)
 30   continue
      print '(f20.6)', s
      end
