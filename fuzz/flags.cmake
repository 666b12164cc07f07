# flags.cmake - compiler flags of the fuzz build (-DVTA_FUZZ=ON): every
# library is built with libFuzzer's coverage instrumentation and with
# AddressSanitizer and UndefinedBehaviorSanitizer, so that the fuzz targets
# see into the tool, the device and the runner. Included by the top
# CMakeLists.txt before any library is defined.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "VTA_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang)")
endif()
if(VTA_SANITIZE)
  message(FATAL_ERROR "VTA_FUZZ brings its own sanitizers; leave VTA_SANITIZE off")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
add_link_options(-fsanitize=address,undefined)
