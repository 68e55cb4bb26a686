#------------------------------------------------------------------------zarn
#                                                                        zarn
#   Makefile.                                                            zarn
#                                                                        zarn
#   ZARN - an automatic symbolic parallelizing converter.                zarn
#   Version 1.04.UNIX                                                    zarn
#   Makefile generator of the ZARN parallelizing system.                 zarn
#                                                                        zarn
#------------------------------------------------------------------------zarn

.SUFFIXES: .o .c .cc .cpp .cxx .s .S .ln .f .f77 .for .F .l .mod .sym .def .p .r .y .h .sh .cps

ZMWD = @DIR@/

#
#   Compilers definitions ----------------------------------------------
#
FC = mpif77
FFLAGS = -O2 -std=legacy -fallow-argument-mismatch
F77 = $(FC)
F77FLAGS = $(FFLAGS)
CC = mpicc
CFLAGS = -O2
CPPC = mpicxx
CPPFLAGS = -O2
AR = ar
ARFLAGS = rv
RANLIB = ranlib
LDFLAGS = 
TOUCH = touch -mc

#
#   Targets definitions ------------------------------------------------
#
MAKEFILE     = Makefile

TARGET1      = master
TARGET1_OBJS = master00.o\
	       mstspr00.o\
	       support.o\
	       libZARN.a

TARGET2      = worker
TARGET2_OBJS = worker00.o\
	       wrkspr00.o\
	       support.o\
	       libZARN.a

_all_targets_: $(MAKEFILE) $(TARGET1) $(TARGET2)
	@echo All targets are up-to-date

$(TARGET1): $(TARGET1_OBJS)
	mpif77 $(TARGET1_OBJS) $(LDFLAGS) -o $(TARGET1)
	@echo $(TARGET1) is up-to-date

$(TARGET2): $(TARGET2_OBJS)
	mpif77 $(TARGET2_OBJS) $(LDFLAGS) -o $(TARGET2)
	@echo $(TARGET2) is up-to-date

master00.o: master00.f packet.inc
	$(FC) $(FFLAGS) -c master00.f

mstspr00.o: mstspr00.f packet.inc error.inc
	$(FC) $(FFLAGS) -c mstspr00.f

support.o: support.f error.inc
	$(FC) $(FFLAGS) -c support.f

worker00.o: worker00.f
	$(FC) $(FFLAGS) -c worker00.f

wrkspr00.o: wrkspr00.f packet.inc
	$(FC) $(FFLAGS) -c wrkspr00.f

#
#   Makefile dependencies ------------------------------------------
#
$(MAKEFILE): $(TARGET1).prj $(TARGET2).prj
	@echo "** Warning **: $(MAKEFILE) is older projects. Run zarn.mak"

.f.o:
	$(FC) $(FFLAGS) -c $<

.f77.o:
	$(FC) $(FFLAGS) -c $<

.for.o:
	$(FC) $(FFLAGS) -c $<

.c.o:
	$(CC) $(CFLAGS) -c $<

.cpp.o:
	$(CPPC) $(CPPFLAGS) -c $<

.cxx.o:
	$(CPPC) $(CPPFLAGS) -c $<

.cc.o:
	$(CPPC) $(CPPFLAGS) -c $<

.C.o:
	$(CPPC) $(CPPFLAGS) -c $<

#
#   Cleaning directory -------------------------------------------------
#
cleanbak:
	@echo -n "Cleaning .bak files..."
	@rm -f *.bak && echo "ok!"

clean:
	@echo -n "Cleaning directory..."
	@rm -f master00.o mstspr00.o support.o worker00.o wrkspr00.o $(TARGET1) $(TARGET2) && echo ok!

projects:
	@echo ' ' && echo '   Project: @DIR@/ZARN/master.prj'
	@echo 'Standalone: NO'
	@echo '   Sources: F'
	@echo -n '      Size: ' && make size_of_master
	@echo ' ' && echo '   Project: @DIR@/ZARN/worker.prj'
	@echo 'Standalone: NO'
	@echo '   Sources: F'
	@echo -n '      Size: ' && make size_of_worker
#
#   Size of projects ---------------------------------------------------
#
size:
	@ls -l master00.f mstspr00.f support.f worker00.f wrkspr00.f\
	| awk '{ size += $$5 }\
	   END { print "Bytes :", size }'
	@wc -lwc master00.f mstspr00.f support.f worker00.f wrkspr00.f\
	| awk '{ lines[ NR ] = $$1;\
	         words[ NR ] = $$2;\
	         chars[ NR ] = $$3;\
	       }\
	   END { print "    Lines :", lines[ NR ];\
	         print "    Words :", words[ NR ];\
	         print "    Chars :", chars[ NR ];\
	       }'

size_of_master:
	@ls -l master00.f mstspr00.f support.f\
	| awk '{ size += $$5 }\
	   END { print size }'
	@wc -lwc master00.f mstspr00.f support.f\
	| awk '{ lines[ NR ] = $$1;\
	         words[ NR ] = $$2;\
	         chars[ NR ] = $$3;\
	       }\
	   END { print "    Lines :", lines[ NR ];\
	         print "    Words :", words[ NR ];\
	         print "    Chars :", chars[ NR ];\
	       }'

size_of_worker:
	@ls -l worker00.f wrkspr00.f support.f\
	| awk '{ size += $$5 }\
	   END { print size }'
	@wc -lwc worker00.f wrkspr00.f support.f\
	| awk '{ lines[ NR ] = $$1;\
	         words[ NR ] = $$2;\
	         chars[ NR ] = $$3;\
	       }\
	   END { print "    Lines :", lines[ NR ];\
	         print "    Words :", words[ NR ];\
	         print "    Chars :", chars[ NR ];\
	       }'


