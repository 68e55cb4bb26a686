// The table of machine profiles: the names under which fun.std and config/
// hold each profile, and the text -? lists. The driver chooses from it and
// the installation is checked against it, so it lives below both.
#include "stage/profile_table.h"

namespace zarn {

const ProfileTriplet kProfileTriplets[kProfileCount] = {
    {"Generic/f77", "Generic default type"},
    {"PPro-200-Linux/g77/mpi/mpich/p4",
     "[PentiumPro 200MHz Linux (RedHat 4)],\n\t    [GNU Fortran 77 v.0.5.21],\n\t    [MPI MPICH/P4 device]"},
    {"PII-400-Linux/g77/mpi/mpich/p4",
     "[PII 400MHz Linux (RedHat 5.1)],\n\t    [GNU Fortran 77 v.0.5.21],\n\t    [MPI MPICH/P4 device]"},
    {"PII-400-Linux/g77/mpi/lam",
     "[PII 400MHz Linux (RedHat 5.1)],\n\t    [GNU Fortran 77 v.0.5.21],\n\t    [LAM 6.1 - 100Mbit Ethernet]"},
    {"PII-400-Linux/g77/pvm3.4-100Mbit",
     "[PII 400MHz Linux (RedHat 5.1)],\n\t    [GNU Fortran 77 v.0.5.21],\n\t    [PVM 3.4.beta7 100Mbit "
     "Ethernet]"},
    {"PIIdual-266-Linux/g77/pvm3.4-100Mbit",
     "[PII dual 266MHz Linux (RedHat 5.1)],\n\t    [GNU Fortran 77 v.0.5.21],\n\t    [PVM 3.4.beta7 "
     "100Mbit Ethernet]"},
    {"PIIdual-266-Linux/g77/mpi/mpich/p4",
     "[PII dual 266MHz Linux (RedHat 5.1)],\n\t    [GNU Fortran 77 v.0.5.21],\n\t    [MPI MPICH/P4 device]"},
    {"PIIdual-266-Linux/g77/mpi/lam",
     "[PII dual 266MHz Linux (RedHat 5.1)],\n\t    [GNU Fortran 77 v.0.5.21],\n\t    [LAM 6.1 - 100Mbit "
     "Ethernet]"},
    {"PIIdual-266-Linux/pgf77/pvm3.4-100Mbit",
     "[PII dual 266MHz Linux (RedHat 5.1)],\n\t    [Portland pgf77 Fortran Rel 1.7-5],\n\t    [PVM "
     "3.4.beta7 100Mbit Ethernet]"},
    {"PIIdual-266-Linux/pgf77/mpi/mpich/p4",
     "[PII dual 266MHz Linux (RedHat 5.1)],\n\t    [Portland pgf77 Fortran Rel 1.7-5],\n\t    [MPI "
     "MPICH/P4 device]"},
    {"PIIdual-266-Linux/pgf77/mpi/lam",
     "[PII dual 266MHz Linux (RedHat 5.1)],\n\t    [Portland pgf77 Fortran Rel 1.7-5],\n\t    [LAM 6.1 - "
     "100Mbit Ethernet]"},
};

}  // namespace zarn
