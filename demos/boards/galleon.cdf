DarUzuvad
GALLEON
Quillmark GALLEON Demo
galleon.bin
WAVELORE
music.csmp
music.cins
tune.cmus
jingle.cmus
