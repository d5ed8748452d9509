// A small reader of zip archives: the central directory, then each entry's stored or
// deflated bytes (deflate through the browser's DecompressionStream). Enough for the files a
// game is shared with; archives split over several disks or in the 64-bit format are refused.
'use strict';

async function inflateRaw(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

/// Returns [{name, data}] for the files of a zip archive (folders left out); throws an Error
/// with a message for the user when the archive cannot be read.
async function readZip(buffer) {
  const bytes = new Uint8Array(buffer);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const fail = (why) => {
    throw new Error('The zip archive cannot be read: ' + why + '.');
  };
  // The end record sits in the last 65557 bytes (22 bytes and a comment of up to 65535).
  let end = -1;
  for (let i = bytes.length - 22; i >= 0 && i >= bytes.length - 65557; --i) {
    if (view.getUint32(i, true) === 0x06054b50) {
      end = i;
      break;
    }
  }
  if (end < 0) fail('it has no directory');
  const count = view.getUint16(end + 10, true);
  const dirSize = view.getUint32(end + 12, true);
  let at = view.getUint32(end + 16, true);
  if (count === 0xffff || at === 0xffffffff || at + dirSize > end) fail('its directory is damaged');
  const files = [];
  for (let n = 0; n < count; ++n) {
    if (at + 46 > end || view.getUint32(at, true) !== 0x02014b50) fail('its directory is damaged');
    const flags = view.getUint16(at + 8, true);
    const method = view.getUint16(at + 10, true);
    const packed = view.getUint32(at + 20, true);
    const size = view.getUint32(at + 24, true);
    const nameLength = view.getUint16(at + 28, true);
    const extraLength = view.getUint16(at + 30, true);
    const commentLength = view.getUint16(at + 32, true);
    const local = view.getUint32(at + 42, true);
    const name = new TextDecoder().decode(bytes.subarray(at + 46, at + 46 + nameLength));
    at += 46 + nameLength + extraLength + commentLength;
    if (name.endsWith('/')) continue;
    if (flags & 1) fail(name + ' is encrypted');
    if (local + 30 > bytes.length || view.getUint32(local, true) !== 0x04034b50)
      fail(name + ' is damaged');
    const start = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
    if (start + packed > bytes.length) fail(name + ' is cut short');
    const raw = bytes.subarray(start, start + packed);
    let data;
    if (method === 0) data = raw.slice();
    else if (method === 8) {
      try {
        data = await inflateRaw(raw);
      } catch (e) {
        fail(name + ' is damaged');
      }
    } else fail(name + ' uses a compression this page does not read');
    if (data.length !== size) fail(name + ' is damaged');
    files.push({name, data});
  }
  return files;
}
