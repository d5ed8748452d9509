# Toolchain for the web build: Emscripten's own platform file, found beside emcc, and the
# options that leave out what a page does not use (Qt, SDL2, the tests, benchmarks and tools).
# ./quill web configures build-web/ with it.
find_program(QUILL_EMCC emcc REQUIRED)
get_filename_component(quill_emcc_real "${QUILL_EMCC}" REALPATH)
get_filename_component(quill_emscripten_root "${quill_emcc_real}" DIRECTORY)
include("${quill_emscripten_root}/cmake/Modules/Platform/Emscripten.cmake")

set(QUILL_WEB ON CACHE BOOL "Build the web page with Emscripten" FORCE)
set(QUILL_DESKTOP OFF CACHE BOOL "" FORCE)
set(QUILL_TESTS OFF CACHE BOOL "" FORCE)
set(QUILL_BENCH OFF CACHE BOOL "" FORCE)
set(QUILL_FUZZ OFF CACHE BOOL "" FORCE)
