// The page's sound output: plays the stereo blocks the page posts (Float32 pairs at the
// context's rate) from a ring, and reports how many frames it has played and holds, which
// paces the emulation. Silence fills any gap.
'use strict';

class QuillSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.ring = new Float32Array(2 * 48000); // one second of stereo frames
    this.read = 0;                           // in frames, counted from the start
    this.written = 0;
    this.played = 0;                         // frames taken from the ring
    this.received = 0;                       // frames posted to the worklet
    this.quanta = 0;
    this.port.onmessage = (e) => this.push(e.data);
  }

  push(block) {
    const capacity = this.ring.length / 2;
    const frames = block.length / 2;
    this.received += frames;
    // A ring that would overflow drops its oldest frames.
    if (this.written + frames - this.read > capacity) this.read = this.written + frames - capacity;
    for (let i = 0; i < frames; ++i) {
      const at = ((this.written + i) % capacity) * 2;
      this.ring[at] = block[2 * i];
      this.ring[at + 1] = block[2 * i + 1];
    }
    this.written += frames;
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const left = out[0];
    const right = out.length > 1 ? out[1] : out[0];
    const capacity = this.ring.length / 2;
    for (let i = 0; i < left.length; ++i) {
      if (this.read < this.written) {
        const at = (this.read % capacity) * 2;
        left[i] = this.ring[at];
        right[i] = this.ring[at + 1];
        ++this.read;
        ++this.played;
      } else {
        left[i] = 0;
        right[i] = 0;
      }
    }
    if (++this.quanta % 4 === 0)
      this.port.postMessage({played: this.played, received: this.received,
                             buffered: this.written - this.read});
    return true;
  }
}

registerProcessor('quill-sound', QuillSound);
