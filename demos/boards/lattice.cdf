DarUzuvad
LATTICE
Quillmark LATTICE Demo
lattice.bin
SPI DEVICE (M95512)
lattice.eep
WAVELORE
music.csmp
music.cins
tune.cmus
jingle.cmus
