# Writes a C++ source that holds a file's bytes: cmake -DINPUT=f -DOUTPUT=f.cpp -DHEADER=h
# -DFUNCTION=name -DRECORD=type -P EmbedFile.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}" "// Generated from ${INPUT}; do not edit.\n#include \"${HEADER}\"\n\n"
    "namespace {\nconst unsigned char data[${size}] = {\n    ${bytes}\n};\n}\n\n"
    "${RECORD} ${FUNCTION}() { return {data, sizeof data}; }\n")
