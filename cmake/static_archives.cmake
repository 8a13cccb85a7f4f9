# kavlib1_static_archives(OUT module...): the static archives of pkg-config modules and of all that
# they need (pkg-config --static), system libraries (m, pthread, ...) by name; OUT is left empty when
# an archive is missing, so that the caller links the shared libraries instead.
find_package(PkgConfig REQUIRED)

function(kavlib1_static_archives out)
  set(archives)
  foreach(module ${ARGN})
    string(MAKE_C_IDENTIFIER "KAV_STATIC_${module}" prefix)
    pkg_check_modules(${prefix} QUIET ${module})
    if(NOT ${prefix}_FOUND)
      set(${out} "" PARENT_SCOPE)
      return()
    endif()
    foreach(name ${${prefix}_STATIC_LIBRARIES})
      if(name MATCHES "^(m|pthread|dl|rt|c)$")
        list(APPEND archives ${name})
        continue()
      endif()
      find_library(KAV_ARCHIVE_${name} NAMES lib${name}.a)
      if(NOT KAV_ARCHIVE_${name})
        message(STATUS "No static lib${name}.a: the tool links the shared libraries")
        set(${out} "" PARENT_SCOPE)
        return()
      endif()
      list(APPEND archives ${KAV_ARCHIVE_${name}})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES archives)
  set(${out} "${archives}" PARENT_SCOPE)
endfunction()

# kavlib1_static_start_files(OUT): what a static executable is linked with when the C runtime's
# start files are named by hand (see tools/CMakeLists.txt): the options that go before the objects
# in OUT_FIRST and the libraries and files after them in OUT_LAST, as `c++ -static` would give
# them but with crtbegin.o, a dynamic executable's, in place of crtbeginT.o. Both are left empty
# when the compiler cannot name one of the files.
function(kavlib1_static_start_files out)
  set(${out}_FIRST "" PARENT_SCOPE)
  set(${out}_LAST "" PARENT_SCOPE)
  foreach(file crt1.o crti.o crtbegin.o crtend.o crtn.o)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${file} OUTPUT_VARIABLE path
                    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed OR NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(STATUS "The compiler names no ${file}: the tool links libc.so")
      return()
    endif()
    string(MAKE_C_IDENTIFIER ${file} name)
    set(${name} ${path})
  endforeach()
  set(${out}_FIRST -static -no-pie -nostartfiles -Wl,--eh-frame-hdr ${crt1_o} ${crti_o} ${crtbegin_o}
      PARENT_SCOPE)
  set(${out}_LAST -lstdc++ -lm -Wl,--start-group -lgcc -lgcc_eh -lc -Wl,--end-group ${crtend_o} ${crtn_o}
      PARENT_SCOPE)
endfunction()
