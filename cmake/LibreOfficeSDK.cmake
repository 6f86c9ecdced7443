# The SDK ships no generated C++ headers for the office API; make them with
# cppumaker from the installed type libraries.
set(LO_PROGRAM_DIR /usr/lib/libreoffice/program CACHE PATH "LibreOffice program folder")
set(LO_SDK_DIR /usr/lib/libreoffice/sdk CACHE PATH "LibreOffice SDK folder")
set(LO_GEN_DIR ${CMAKE_BINARY_DIR}/uno-headers)

if(NOT EXISTS ${LO_SDK_DIR}/bin/cppumaker)
  message(FATAL_ERROR "LibreOffice SDK not found in ${LO_SDK_DIR}; run scripts/install-deps.sh")
endif()

add_custom_command(
  OUTPUT ${LO_GEN_DIR}/stamp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${LO_GEN_DIR}
  COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${LO_PROGRAM_DIR}
          ${LO_SDK_DIR}/bin/cppumaker -Gc -O${LO_GEN_DIR}
          ${LO_PROGRAM_DIR}/types.rdb ${LO_PROGRAM_DIR}/types/offapi.rdb
  COMMAND ${CMAKE_COMMAND} -E touch ${LO_GEN_DIR}/stamp
  COMMENT "Generating UNO C++ headers"
  VERBATIM)
add_custom_target(uno_headers DEPENDS ${LO_GEN_DIR}/stamp)

add_library(cf_uno INTERFACE)
add_dependencies(cf_uno uno_headers)
target_include_directories(cf_uno SYSTEM INTERFACE /usr/include/libreoffice ${LO_GEN_DIR})
target_compile_definitions(cf_uno INTERFACE LINUX UNX CPPU_ENV=gcc3)
target_link_libraries(cf_uno INTERFACE
  ${LO_SDK_DIR}/lib/libuno_cppuhelpergcc3.so
  ${LO_SDK_DIR}/lib/libuno_cppu.so
  ${LO_SDK_DIR}/lib/libuno_salhelpergcc3.so
  ${LO_SDK_DIR}/lib/libuno_sal.so)
# The UNO runtime libraries live in the office's program folder, and that is
# the only folder the programs search besides the system's: the path CMake
# builds from the linked libraries' folders ends in an empty entry, which the
# loader reads as the current folder, so a library lying where the program is
# started from would be loaded. Our own libraries are static, so the build
# tree needs no path of its own.
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)
set(CMAKE_INSTALL_RPATH ${LO_PROGRAM_DIR})
