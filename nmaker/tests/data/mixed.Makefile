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

ZMWD = @DIR@/mixed/

#
#   -D definitions -----------------------------------------------------
#
FOO = 1
#
#   Compilers definitions ----------------------------------------------
#
FC = gfortran
FFLAGS = -Iinc
F77 = $(FC)
F77FLAGS = $(FFLAGS)
CC = gcc
CFLAGS = 
CPPC = g++
CPPFLAGS = 
AR = ar
ARFLAGS = rv
RANLIB = ranlib
LDFLAGS = 
TOUCH = touch -mc

#
#   Targets definitions ------------------------------------------------
#
MAKEFILE     = Makefile

TARGET1      = app
TARGET1_OBJS = obj/main.o\
	       obj/calc.o\
	       shared.o\
	       libio.a

TARGET2      = libio.a
TARGET2_OBJS = io.o

TARGET3      = tool
TARGET3_OBJS = tool.o\
	       shared.o\
	       doc.tex.unknown

_all_targets_: $(MAKEFILE) $(TARGET1) $(TARGET2)
	@echo All targets are up-to-date

$(TARGET1): $(TARGET1_OBJS)
	echo building app
	$(FC) $(TARGET1_OBJS) $(LDFLAGS) -o $(TARGET1)
	ls app
	@echo $(TARGET1) is up-to-date

$(TARGET2): $(TARGET2_OBJS)
	$(AR) $(ARFLAGS) $(TARGET2) $(TARGET2_OBJS)
	$(RANLIB) $(TARGET2)
	@echo $(TARGET2) is up-to-date

$(TARGET3): $(TARGET3_OBJS)
	$(CC) $(TARGET3_OBJS) $(LDFLAGS) -o $(TARGET3)
	@echo $(TARGET3) is up-to-date

obj/main.o: main.f inc/defs.inc inc/sizes.inc
	mkdir -p obj
	$(FC) $(FFLAGS)  -O2 -c main.f -o obj/main.o

obj/calc.o: calc.f inc/defs.inc inc/sizes.inc
	$(FC) $(FFLAGS)  -c calc.f -o obj/calc.o

shared.o: shared.f
	$(FC) $(FFLAGS) -c shared.f


io.o: io.f
	$(FC) $(FFLAGS) -c io.f

tool.o: tool.c tool.h
	$(CC) $(CFLAGS) -c tool.c

shared.o: shared.f
	$(FC) $(FFLAGS)  -O0 -c shared.f -o shared.o

doc.tex.unknown: doc.tex
	echo doc
	

#
#   Makefile dependencies ------------------------------------------
#
$(MAKEFILE): $(TARGET1).prj $(TARGET2).prj $(TARGET3).prj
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
	@rm -f obj/main.o obj/calc.o shared.o io.o tool.o doc.tex.unknown $(TARGET1) $(TARGET2) $(TARGET3) && echo ok!

projects:
	@echo ' ' && echo '   Project: @DIR@/mixed/app.prj'
	@echo 'Standalone: NO'
	@echo '   Sources: F'
	@echo -n '      Size: ' && make size_of_app
	@echo ' ' && echo '   Project: @DIR@/mixed/libio.a.prj'
	@echo 'Standalone: NO'
	@echo '   Sources: F'
	@echo -n '      Size: ' && make size_of_libio.a
	@echo ' ' && echo '   Project: @DIR@/mixed/tool.prj'
	@echo 'Standalone: YES'
	@echo '   Sources: C'
	@echo -n '      Size: ' && make size_of_tool
#
#   Size of projects ---------------------------------------------------
#
size:
	@ls -l main.f calc.f shared.f io.f tool.c doc.tex\
	| awk '{ size += $$5 }\
	   END { print "Bytes :", size }'
	@wc -lwc main.f calc.f shared.f io.f tool.c doc.tex\
	| awk '{ lines[ NR ] = $$1;\
	         words[ NR ] = $$2;\
	         chars[ NR ] = $$3;\
	       }\
	   END { print "    Lines :", lines[ NR ];\
	         print "    Words :", words[ NR ];\
	         print "    Chars :", chars[ NR ];\
	       }'

size_of_app:
	@ls -l main.f calc.f shared.f\
	| awk '{ size += $$5 }\
	   END { print size }'
	@wc -lwc main.f calc.f shared.f\
	| awk '{ lines[ NR ] = $$1;\
	         words[ NR ] = $$2;\
	         chars[ NR ] = $$3;\
	       }\
	   END { print "    Lines :", lines[ NR ];\
	         print "    Words :", words[ NR ];\
	         print "    Chars :", chars[ NR ];\
	       }'

size_of_libio.a:
	@ls -l io.f\
	| awk '{ size += $$5 }\
	   END { print size }'
	@wc -lwc io.f\
	| awk '{ lines[ NR ] = $$1;\
	         words[ NR ] = $$2;\
	         chars[ NR ] = $$3;\
	       }\
	   END { print "    Lines :", lines[ NR ];\
	         print "    Words :", words[ NR ];\
	         print "    Chars :", chars[ NR ];\
	       }'

size_of_tool:
	@ls -l tool.c shared.f doc.tex\
	| awk '{ size += $$5 }\
	   END { print size }'
	@wc -lwc tool.c shared.f doc.tex\
	| awk '{ lines[ NR ] = $$1;\
	         words[ NR ] = $$2;\
	         chars[ NR ] = $$3;\
	       }\
	   END { print "    Lines :", lines[ NR ];\
	         print "    Words :", words[ NR ];\
	         print "    Chars :", chars[ NR ];\
	       }'

__empty__:

run: app
	./app


