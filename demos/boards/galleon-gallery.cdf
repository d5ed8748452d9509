DarUzuvad
GALLERY
Quillmark GALLERY Demo
galleon.bin
WAVELORE
music.csmp
music.cins
tune.cmus
jingle.cmus
