# The reference song: its rendering is checked frame by frame by the tools' tests.
#
#   track 0, left only:  a flat tone at full volume for 24 ticks, released to half volume
#                        for 12 ticks, then silent
#   track 1, right only: a square wave of period 8 frames for 48 ticks, then of period 4
#                        for 48 ticks; then the song ends
#   effect (cued at tick 60 by the renderer): the flat tone on both sides for 2 ticks

samples "reference.csmp"
sample flat wav "dc.wav" root 440          # 8 frames of 100, recorded at 24000 Hz
sample square data 50 50 50 50 -50 -50 -50 -50 rate 24000 root 440

instruments "reference.cins"
instrument organ flat
    volume 127 0
    pitch 0 0
    loop 0 8
    wait 100000
release:
    volume 64 0
    wait 12
    end
instrument lead square
    volume 127 0
    loop 0 8
    wait 100000

song "reference.cmus"
track 10
    pan 127 0
    instrument organ
    note C4
    wait 24
    release
    wait 100
    priority 0
track 10
    pan 0 127
    instrument lead
    repeat 2
        call phrase
    next
    priority 0
phrase:
    note A4
    wait 48
    note 81
    wait 48
    return all

effect "reference.csfx"
part flat
    volume 127 0
    pitch 1.0 0
    loop 0 8
    wait 2
    end
