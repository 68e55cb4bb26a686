# File layer (plain and virtual halves), extension table and 0.ext, the OS
# seam, and the reader of the profile database fun.std.
target_sources(zivid PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/nfile_os.cpp
)
